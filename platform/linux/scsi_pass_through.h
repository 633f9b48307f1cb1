// A drive command (platform/device_command.h) carried out on Linux.
//
// The command goes to the device as an SG_IO request with the same command
// block. Only commands that read and change nothing are passed on
// (IsReadOnlyCommand): this layer never writes to a drive. The port's ATA
// pass-through is a Windows route only.
//
// Block devices that answer no SCSI at all (virtio, NVMe, loop) still get
// READ CAPACITY(10) and (16) answered, from the block layer's size and
// logical and physical block lengths, so the capacity query works on every
// disk.
#pragma once

#include <cstdint>

#include "platform/device_command.h"
#include "platform/linux/system_calls.h"

namespace qv {

// Returns false and sets `*error` (a Windows code) when the command is
// refused or cannot be delivered; true with the answer in `command`.
bool ScsiPassThrough(SystemCalls& calls, int fd, DeviceCommand& command,
                     std::uint32_t* error);

}  // namespace qv
