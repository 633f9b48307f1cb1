// One command through the kernel's SG_IO request, data (if any) coming from
// the device. Commands that would send data to a device are not offered.
#pragma once

#include <cstdint>

#include "platform/device_command.h"
#include "platform/linux/system_calls.h"

namespace qv {

// False when the command did not reach the device or the path to it failed
// (no SCSI behind the block device, a transport error, a timeout:
// kErrorSemTimeout); `*error` then holds the Windows error code. A command
// the device completed with a non-GOOD status is delivered: true, and the
// answer fields of `command` tell.
bool SendScsiCommand(SystemCalls& calls, int fd, DeviceCommand& command,
                     std::uint32_t* error);

}  // namespace qv
