// READ CAPACITY(10) and (16) as SCSI pass-through requests: the request area
// that every platform carries unchanged, and what its answer says of the
// drive's size and logical block length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qv {

// The request area: the 44-byte pass-through header, 4 bytes of filler,
// 32 bytes of sense area and the 512-byte data area.
inline constexpr std::size_t kRequestAreaBytes = 592;
inline constexpr std::uint32_t kRequestHeaderBytes = 44;
inline constexpr std::uint32_t kRequestDataOffset = 80;

enum class CapacityCommand { kReadCapacity10, kReadCapacity16 };

// The size of a drive: 512-byte sectors, and the logical block length that
// every read must be a whole number of, at an offset aligned to it.
struct DriveCapacity {
  std::uint64_t sectors = 0;
  std::uint32_t blockBytes = 512;
};

// Fills the area with the 32-bit SCSI_PASS_THROUGH request for `command`.
void BuildCapacityRequest(CapacityCommand command, unsigned char* area);

// The output size the call needs: the header up to the end of the answer.
std::uint32_t CapacityRequestOutputBytes(CapacityCommand command);

// What the device answered in `area` after the call: the last logical block
// address and the block length. Nothing unless the status is GOOD, the whole
// answer was transferred, the block length is a power of two from 512 to
// 65,536 bytes and the size in bytes fits a signed 64-bit offset.
struct CapacityAnswer {
  std::uint64_t lastBlock = 0;
  std::uint32_t blockBytes = 0;
};
std::optional<CapacityAnswer> ParseCapacityAnswer(CapacityCommand command,
                                                  const unsigned char* area);

// The answer as a drive size.
DriveCapacity CapacityOf(const CapacityAnswer& answer);

// READ CAPACITY(10)'s answer when the drive has 2^32 blocks or more: only
// READ CAPACITY(16) tells the size then.
inline constexpr std::uint32_t kSaturatedLastBlock = 0xFFFFFFFF;

}  // namespace qv
