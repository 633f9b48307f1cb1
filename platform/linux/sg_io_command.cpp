#include "platform/linux/sg_io_command.h"

#include <scsi/sg.h>

#include <cerrno>

#include "platform/linux/windows_errors.h"

namespace qv {

namespace {

// The driver byte carries DRIVER_SENSE beside an error code; sense data alone
// is no failure of the path.
constexpr unsigned kDriverSense = 0x08;

}  // namespace

bool SendScsiCommand(SystemCalls& calls, int fd, const ScsiCommand& command,
                     ScsiReply* reply, std::uint32_t* error) {
  sg_io_hdr_t io{};
  io.interface_id = 'S';
  io.dxfer_direction = command.dataBytes > 0 ? SG_DXFER_FROM_DEV : SG_DXFER_NONE;
  io.cmd_len = static_cast<unsigned char>(command.cdbLength);
  io.cmdp = const_cast<unsigned char*>(command.cdb);
  io.dxferp = command.data;
  io.dxfer_len = command.dataBytes;
  io.sbp = static_cast<unsigned char*>(command.sense);
  io.mx_sb_len = static_cast<unsigned char>(command.senseBytes);
  io.timeout = command.timeoutMs;
  if (calls.Ioctl(fd, SG_IO, &io) < 0) {
    *error = WindowsErrorFromErrno(errno);
    return false;
  }
  if (io.host_status != 0 || (io.driver_status & ~kDriverSense) != 0) {
    *error = kErrorIoDevice;
    return false;
  }
  reply->status = io.status;
  const int resid = io.resid < 0 ? 0 : io.resid;
  reply->transferred = static_cast<std::uint32_t>(resid) < command.dataBytes
                           ? command.dataBytes - static_cast<std::uint32_t>(resid)
                           : 0;
  reply->senseWritten = io.sb_len_wr < command.senseBytes ? io.sb_len_wr
                                                          : command.senseBytes;
  return true;
}

}  // namespace qv
