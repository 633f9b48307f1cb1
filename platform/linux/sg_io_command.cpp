#include "platform/linux/sg_io_command.h"

#include <scsi/sg.h>

#include <cerrno>

#include "platform/linux/windows_errors.h"

namespace qv {

namespace {

// The driver byte carries DRIVER_SENSE beside an error code; sense data alone
// is no failure of the path.
constexpr unsigned kDriverSense = 0x08;
// Host bytes: DID_TIME_OUT, the command did not complete in time.
constexpr unsigned kHostTimeOut = 0x03;

}  // namespace

bool SendScsiCommand(SystemCalls& calls, int fd, DeviceCommand& command,
                     std::uint32_t* error) {
  ClearAnswer(command);
  sg_io_hdr_t io{};
  io.interface_id = 'S';
  io.dxfer_direction = command.dataBytes > 0 ? SG_DXFER_FROM_DEV : SG_DXFER_NONE;
  io.cmd_len = static_cast<unsigned char>(command.blockLength);
  io.cmdp = command.block;
  io.dxferp = command.data;
  io.dxfer_len = command.dataBytes;
  io.sbp = command.sense;
  io.mx_sb_len = sizeof command.sense;
  io.timeout = command.timeoutMs;
  if (calls.Ioctl(fd, SG_IO, &io) < 0) {
    *error = WindowsErrorFromErrno(errno);
    return false;
  }
  if (io.host_status == kHostTimeOut) {
    *error = kErrorSemTimeout;
    return false;
  }
  if (io.host_status != 0 || (io.driver_status & ~kDriverSense) != 0) {
    *error = kErrorIoDevice;
    return false;
  }
  command.status = io.status;
  const int resid = io.resid < 0 ? 0 : io.resid;
  command.residual = static_cast<std::uint32_t>(resid) < command.dataBytes
                         ? static_cast<std::uint32_t>(resid)
                         : command.dataBytes;
  command.senseLength =
      io.sb_len_wr < sizeof command.sense ? io.sb_len_wr : sizeof command.sense;
  return true;
}

}  // namespace qv
