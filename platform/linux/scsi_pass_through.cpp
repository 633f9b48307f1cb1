#include "platform/linux/scsi_pass_through.h"

#include <linux/fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/capacity_layouts.h"
#include "platform/linux/sg_io_command.h"
#include "platform/platform.h"

namespace qv {

namespace {

// The exponent of `physical` over `logical` blocks, 0 where it is no power
// of two of them.
unsigned char PhysicalExponent(int logical, int physical) {
  unsigned char exponent = 0;
  while (exponent < 15 && (logical << exponent) < physical) ++exponent;
  return (logical << exponent) == physical ? exponent : 0;
}

// READ CAPACITY(10) or (16) from the block layer's size and block lengths,
// for devices without SCSI; (10) saturates at 0xFFFFFFFF as a disk does.
// False for other commands.
bool ReadCapacityFromBlockLayer(SystemCalls& calls, int fd,
                                DeviceCommand& command) {
  const unsigned char* cdb = command.block;
  const bool ten = cdb[0] == kReadCapacity10;
  if (!ten && !IsReadCapacity16(cdb)) return false;
  std::uint64_t bytes = 0;
  if (calls.Ioctl(fd, BLKGETSIZE64, &bytes) < 0) return false;
  // A block device names its logical block length; one that does not is
  // read in 512-byte sectors, as it always was.
  int blockBytes = 0;
  if (calls.Ioctl(fd, BLKSSZGET, &blockBytes) < 0 || blockBytes <= 0) {
    blockBytes = 512;
  }
  int physicalBytes = 0;
  if (calls.Ioctl(fd, BLKPBSZGET, &physicalBytes) < 0) physicalBytes = 0;
  int alignment = 0;
  if (calls.Ioctl(fd, BLKALIGNOFF, &alignment) < 0 || alignment < 0) {
    alignment = 0;
  }
  const std::uint64_t blocks = bytes / static_cast<std::uint64_t>(blockBytes);
  if (blocks == 0) return false;
  unsigned char reply[kReadCapacity16Bytes] = {};
  std::uint32_t replyBytes = kReadCapacity16Bytes;
  if (ten) {
    StoreBe32(reply, static_cast<std::uint32_t>(
                         std::min<std::uint64_t>(blocks - 1, 0xFFFFFFFFu)));
    StoreBe32(reply + 4, static_cast<std::uint32_t>(blockBytes));
    replyBytes = kReadCapacity10Bytes;
  } else {
    StoreBe64(reply, blocks - 1);
    StoreBe32(reply + 8, static_cast<std::uint32_t>(blockBytes));
    const unsigned char exponent = PhysicalExponent(blockBytes, physicalBytes);
    reply[13] = exponent;
    if (exponent > 0) {
      // The first logical block that starts a physical one.
      const std::uint32_t lowest =
          static_cast<std::uint32_t>(alignment / blockBytes) & 0x3FFF;
      reply[14] = static_cast<unsigned char>(lowest >> 8);
      reply[15] = static_cast<unsigned char>(lowest);
    }
    replyBytes = std::min(replyBytes, LoadBe32(cdb + kAllocationLengthOffset));
  }
  ClearAnswer(command);
  const std::uint32_t transferred = std::min(command.dataBytes, replyBytes);
  std::memcpy(command.data, reply, transferred);
  command.residual = command.dataBytes - transferred;
  return true;
}

}  // namespace

bool ScsiPassThrough(SystemCalls& calls, int fd, DeviceCommand& command,
                     std::uint32_t* error) {
  if (command.route != CommandRoute::kScsi) {
    *error = kErrorInvalidFunction;
    return false;
  }
  if (!IsReadOnlyCommand(command)) {
    *error = kErrorAccessDenied;
    return false;
  }
  if (SendScsiCommand(calls, fd, command, error)) return true;
  return command.dataBytes > 0 && ReadCapacityFromBlockLayer(calls, fd, command);
}

}  // namespace qv
