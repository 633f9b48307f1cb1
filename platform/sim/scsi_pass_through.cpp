#include "platform/sim/scsi_pass_through.h"

#include <cstring>

#include "platform/platform.h"
#include "platform/byte_order.h"
#include "platform/sim/rotation_answers.h"

namespace qv::sim {

namespace {

constexpr unsigned char kReadCapacity10 = 0x25;
constexpr unsigned char kDataIn = 1;
constexpr std::uint32_t kCapacityReplyBytes = 8;

// Whether [offset, offset + length) lies inside `size` bytes.
bool Fits(std::uint32_t offset, std::uint32_t length, std::uint32_t size) {
  return offset <= size && length <= size - offset;
}

}  // namespace

std::uint32_t AnswerPassThrough(std::uint32_t lastBlock,
                                const RotationReport& rotation, const void* in,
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
  const std::uint32_t transferLength = LoadLe32(request + 12);
  const std::uint32_t dataOffset = LoadLe32(request + 20);
  const std::uint32_t senseOffset = LoadLe32(request + 24);
  if (length != kPassThroughHeaderBytes || cdbLength < 1 || cdbLength > 16 ||
      !Fits(dataOffset, transferLength, outSize) ||
      (senseLength > 0 && !Fits(senseOffset, senseLength, outSize))) {
    return kErrorInvalidParameter;
  }
  if (IsRotationCommand(request + 28)) {
    return AnswerRotationCommand(rotation, request, out, outSize, bytesReturned);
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
  StoreLe32(reply + 12, kCapacityReplyBytes);
  StoreBe32(reply + dataOffset, lastBlock);
  StoreBe32(reply + dataOffset + 4, 512);
  if (bytesReturned != nullptr) *bytesReturned = dataOffset + kCapacityReplyBytes;
  return 0;
}

}  // namespace qv::sim
