// One SCSI command through the kernel's SG_IO request, data (if any) coming
// from the device. Commands that would send data to a device are not offered.
#pragma once

#include <cstdint>

#include "platform/linux/system_calls.h"

namespace qv {

struct ScsiCommand {
  const unsigned char* cdb = nullptr;
  unsigned cdbLength = 0;         // 1..16
  void* data = nullptr;           // filled from the device
  std::uint32_t dataBytes = 0;    // 0: no data phase
  void* sense = nullptr;
  unsigned senseBytes = 0;        // 0..255
  std::uint32_t timeoutMs = 0;
};

struct ScsiReply {
  unsigned char status = 0;       // the SCSI status byte
  std::uint32_t transferred = 0;  // data bytes received
  unsigned senseWritten = 0;
};

// False when the command did not reach the device or the path to it failed
// (no SCSI behind the block device, a transport error, a timeout); `*error`
// then holds the Windows error code. A command the device completed with a
// non-GOOD status is delivered: true, and the status tells.
bool SendScsiCommand(SystemCalls& calls, int fd, const ScsiCommand& command,
                     ScsiReply* reply, std::uint32_t* error);

}  // namespace qv
