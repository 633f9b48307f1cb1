// READ CAPACITY(10) and (16): the commands, and what their answers say of
// the drive's size and its logical and physical blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/device_command.h"

namespace qv {

enum class CapacityCommand { kReadCapacity10, kReadCapacity16 };

// The size of a drive: 512-byte sectors, and the logical block length that
// every read must be a whole number of, at an offset aligned to it.
struct DriveCapacity {
  std::uint64_t sectors = 0;
  std::uint32_t blockBytes = 512;
};

// The data area a capacity command answers into.
inline constexpr std::uint32_t kCapacityAnswerBytes = 32;

// The command for `command`, answering into `data` (kCapacityAnswerBytes).
DeviceCommand BuildCapacityCommand(CapacityCommand command, unsigned char* data);

// What the device answered: the last logical block address and the block
// length, and from (16) the physical block as a power of two of logical
// blocks and the first logical block aligned to one. Nothing unless the
// status is GOOD, the block length is a power of two from 512 to 65,536
// bytes and the size in bytes fits a signed 64-bit offset. The residual is
// not trusted (some bridges report none, or all, however much they sent):
// the area was zeroed, so an answer that is not there has no block length.
struct CapacityAnswer {
  std::uint64_t lastBlock = 0;
  std::uint32_t blockBytes = 0;
  unsigned physicalExponent = 0;       // (16): physical = logical << this
  std::uint32_t lowestAlignedBlock = 0;  // (16)
};
std::optional<CapacityAnswer> ParseCapacityAnswer(CapacityCommand command,
                                                  const DeviceCommand& answered);

// A logical block length this program reads in: a power of two from 512 to
// 65,536 bytes.
bool IsUsableBlockLength(std::uint32_t bytes);

// The answer as a drive size.
DriveCapacity CapacityOf(const CapacityAnswer& answer);

// READ CAPACITY(10)'s answer when the drive has 2^32 blocks or more: only
// READ CAPACITY(16) tells the size then.
inline constexpr std::uint32_t kSaturatedLastBlock = 0xFFFFFFFF;

}  // namespace qv
