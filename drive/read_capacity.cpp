/*
 * Builds the two READ CAPACITY commands and turns their replies into a size in 512-byte sectors.
 * ParseCapacityAnswer() must be given the same CapacityCommand as the builder, since the two
 * replies have different layouts. Its range checks are what lets CapacityOf() calculate without
 * checks of its own.
 */
#include "drive/read_capacity.h"

#include "drive/device_commands.h"
#include "platform/byte_order.h"
#include "platform/capacity_layouts.h"

namespace qv {

namespace {

constexpr std::uint32_t kSmallestBlock = 512;
constexpr std::uint32_t kLargestBlock = 65536;
constexpr std::uint64_t kLargestOffset = 0x7FFFFFFFFFFFFFFFull;
// A physical block of more than 2^15 logical ones is no answer to trust.
constexpr unsigned kLargestPhysicalExponent = 15;

}  // namespace

bool IsUsableBlockLength(std::uint32_t bytes) {
  // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 520 & 519 is
  // 512.
  return bytes >= kSmallestBlock && bytes <= kLargestBlock &&
         (bytes & (bytes - 1)) == 0;
}

DeviceCommand BuildCapacityCommand(CapacityCommand command, unsigned char* data) {
  unsigned char block[16] = {};
  if (command == CapacityCommand::kReadCapacity10) {
    block[0] = kReadCapacity10;
    return CommandFromDevice(block, 10, data, kReadCapacity10Bytes);
  }
  block[0] = kServiceActionIn16;
  block[1] = kReadCapacity16Action;
  StoreBe32(block + kAllocationLengthOffset, kReadCapacity16Bytes);
  return CommandFromDevice(block, 16, data, kReadCapacity16Bytes);
}

std::optional<CapacityAnswer> ParseCapacityAnswer(CapacityCommand command,
                                                  const DeviceCommand& answered) {
  // A CHECK CONDITION (a pending unit attention) or a refused command
  // leaves the zeroed area behind.
  if (answered.status != kStatusGood || answered.data == nullptr) {
    return std::nullopt;
  }
  const auto* reply = static_cast<const unsigned char*>(answered.data);
  CapacityAnswer answer;
  if (command == CapacityCommand::kReadCapacity10) {
    answer.lastBlock = LoadBe32(reply);
    answer.blockBytes = LoadBe32(reply + 4);
  } else {
    answer.lastBlock = LoadBe64(reply);
    answer.blockBytes = LoadBe32(reply + 8);
    answer.physicalExponent = reply[13] & 0x0F;
    // The top two bits of byte 14 are flags and are masked off: 81h, 02h gives 0x0102, or 258.
    answer.lowestAlignedBlock =
        static_cast<std::uint32_t>((reply[14] & 0x3F) << 8 | reply[15]);
  }
  // The length check comes first, so a zeroed reply never reaches the division. The second keeps
  // (lastBlock + 1) * blockBytes within kLargestOffset.
  if (!IsUsableBlockLength(answer.blockBytes) ||
      answer.lastBlock >= kLargestOffset / answer.blockBytes) {
    return std::nullopt;
  }
  if (answer.physicalExponent > kLargestPhysicalExponent) {
    answer.physicalExponent = 0;
    answer.lowestAlignedBlock = 0;
  }
  return answer;
}

DriveCapacity CapacityOf(const CapacityAnswer& answer) {
  // A last block of 999 with 4096-byte blocks gives 1000 * 8 = 8000 sectors. The addition is done
  // in 64 bits, so 0xFFFFFFFF does not wrap to 0.
  return {(answer.lastBlock + 1) * (answer.blockBytes / kSmallestBlock),
          answer.blockBytes};
}

}  // namespace qv
