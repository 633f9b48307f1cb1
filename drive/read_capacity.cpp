#include "drive/read_capacity.h"

#include <cstring>

#include "platform/byte_order.h"
#include "platform/capacity_layouts.h"

namespace qv {

namespace {

constexpr std::uint32_t kSenseOffset = 48;
constexpr unsigned char kSenseBytes = 24;
constexpr std::uint32_t kTimeoutSeconds = 5;
constexpr unsigned char kDataIn = 1;  // SCSI_IOCTL_DATA_IN: from the device
constexpr unsigned char kGoodStatus = 0;
constexpr std::uint32_t kSmallestBlock = 512;
constexpr std::uint32_t kLargestBlock = 65536;
constexpr std::uint64_t kLargestOffset = 0x7FFFFFFFFFFFFFFFull;

std::uint32_t ReplyBytes(CapacityCommand command) {
  return command == CapacityCommand::kReadCapacity10 ? kReadCapacity10Bytes
                                                     : kReadCapacity16Bytes;
}

bool UsableBlockLength(std::uint32_t bytes) {
  return bytes >= kSmallestBlock && bytes <= kLargestBlock &&
         (bytes & (bytes - 1)) == 0;
}

}  // namespace

void BuildCapacityRequest(CapacityCommand command, unsigned char* area) {
  const bool ten = command == CapacityCommand::kReadCapacity10;
  std::memset(area, 0, kRequestAreaBytes);
  StoreLe16(area + 0, kRequestHeaderBytes);        // Length
  area[6] = ten ? 10 : 16;                         // CdbLength
  area[7] = kSenseBytes;                           // SenseInfoLength
  area[8] = kDataIn;                               // DataIn
  StoreLe32(area + 12, ReplyBytes(command));       // DataTransferLength
  StoreLe32(area + 16, kTimeoutSeconds);           // TimeOutValue
  StoreLe32(area + 20, kRequestDataOffset);        // DataBufferOffset
  StoreLe32(area + 24, kSenseOffset);              // SenseInfoOffset
  unsigned char* cdb = area + 28;
  if (ten) {
    cdb[0] = kReadCapacity10;
  } else {
    cdb[0] = kServiceActionIn16;
    cdb[1] = kReadCapacity16Action;
    StoreBe32(cdb + kAllocationLengthOffset, kReadCapacity16Bytes);
  }
}

std::uint32_t CapacityRequestOutputBytes(CapacityCommand command) {
  return kRequestDataOffset + ReplyBytes(command);
}

std::optional<CapacityAnswer> ParseCapacityAnswer(CapacityCommand command,
                                                  const unsigned char* area) {
  // A completed call says nothing by itself: a CHECK CONDITION (a pending
  // unit attention) or a short transfer leaves the zeroed area behind.
  if (area[2] != kGoodStatus || LoadLe32(area + 12) != ReplyBytes(command)) {
    return std::nullopt;
  }
  const unsigned char* reply = area + kRequestDataOffset;
  CapacityAnswer answer;
  if (command == CapacityCommand::kReadCapacity10) {
    answer.lastBlock = LoadBe32(reply);
    answer.blockBytes = LoadBe32(reply + 4);
  } else {
    answer.lastBlock = LoadBe64(reply);
    answer.blockBytes = LoadBe32(reply + 8);
  }
  if (!UsableBlockLength(answer.blockBytes) ||
      answer.lastBlock >= kLargestOffset / answer.blockBytes) {
    return std::nullopt;
  }
  return answer;
}

DriveCapacity CapacityOf(const CapacityAnswer& answer) {
  return {(answer.lastBlock + 1) * (answer.blockBytes / kSmallestBlock),
          answer.blockBytes};
}

}  // namespace qv
