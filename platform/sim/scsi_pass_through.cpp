#include "platform/sim/scsi_pass_through.h"

#include <cstring>

#include "platform/platform.h"

namespace qv::sim {

namespace {

constexpr unsigned char kReadCapacity10 = 0x25;
constexpr unsigned char kDataIn = 1;
constexpr std::uint32_t kCapacityReplyBytes = 8;

std::uint32_t GetU32(const unsigned char* at) {
  return static_cast<std::uint32_t>(at[0]) |
         static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 |
         static_cast<std::uint32_t>(at[3]) << 24;
}

void PutU32(unsigned char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

void PutBigEndian(unsigned char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// Whether [offset, offset + length) lies inside `size` bytes.
bool Fits(std::uint32_t offset, std::uint32_t length, std::uint32_t size) {
  return offset <= size && length <= size - offset;
}

}  // namespace

std::uint32_t AnswerPassThrough(std::uint32_t lastBlock, const void* in,
                                std::uint32_t inSize, void* out,
                                std::uint32_t outSize,
                                std::uint32_t* bytesReturned) {
  if (in == nullptr || out == nullptr || inSize < kPassThroughHeaderBytes ||
      outSize < kPassThroughHeaderBytes) {
    return kErrorInvalidParameter;
  }
  const auto* request = static_cast<const unsigned char*>(in);
  const std::uint32_t length = request[0] | request[1] << 8;
  const unsigned cdbLength = request[6];
  const unsigned senseLength = request[7];
  const std::uint32_t transferLength = GetU32(request + 12);
  const std::uint32_t dataOffset = GetU32(request + 20);
  const std::uint32_t senseOffset = GetU32(request + 24);
  if (length != kPassThroughHeaderBytes || cdbLength < 1 || cdbLength > 16 ||
      !Fits(dataOffset, transferLength, outSize) ||
      (senseLength > 0 && !Fits(senseOffset, senseLength, outSize))) {
    return kErrorInvalidParameter;
  }
  if (request[28] != kReadCapacity10) return kErrorNotSupported;
  if (cdbLength != 10 || request[8] != kDataIn ||
      transferLength < kCapacityReplyBytes) {
    return kErrorInvalidParameter;
  }

  auto* reply = static_cast<unsigned char*>(out);
  if (reply != request) std::memmove(reply, request, kPassThroughHeaderBytes);
  reply[2] = 0;  // ScsiStatus: good
  reply[7] = 0;  // no sense data
  PutU32(reply + 12, kCapacityReplyBytes);
  PutBigEndian(reply + dataOffset, lastBlock);
  PutBigEndian(reply + dataOffset + 4, 512);
  if (bytesReturned != nullptr) *bytesReturned = dataOffset + kCapacityReplyBytes;
  return 0;
}

}  // namespace qv::sim
