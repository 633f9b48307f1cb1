#include "platform/sim/scsi_pass_through.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "platform/byte_order.h"
#include "platform/capacity_layouts.h"
#include "platform/sim/rotation_answers.h"

namespace qv::sim {

namespace {

constexpr unsigned char kDataIn = 1;
constexpr unsigned char kCheckCondition = 0x02;
// Fixed-format sense: UNIT ATTENTION, power on or reset occurred (29h/00h).
constexpr unsigned char kUnitAttentionSense[18] = {
    0x70, 0, 0x06, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x29, 0x00, 0, 0, 0, 0};

// Whether [offset, offset + length) lies inside `size` bytes.
bool Fits(std::uint32_t offset, std::uint32_t length, std::uint32_t size) {
  return offset <= size && length <= size - offset;
}

// The answer's bytes for a known, well-formed command; 0 for any other.
std::uint32_t CapacityReply(const CapacityReport& report,
                            const unsigned char* cdb, unsigned cdbLength,
                            std::uint32_t transferLength, unsigned char* data) {
  if (cdb[0] == kReadCapacity10 && cdbLength == 10 &&
      transferLength >= kReadCapacity10Bytes) {
    StoreBe32(data, static_cast<std::uint32_t>(
                        std::min<std::uint64_t>(report.lastBlock, 0xFFFFFFFFu)));
    StoreBe32(data + 4, report.blockBytes);
    return kReadCapacity10Bytes;
  }
  if (IsReadCapacity16(cdb) && cdbLength == 16) {
    unsigned char reply[kReadCapacity16Bytes] = {};
    StoreBe64(reply, report.lastBlock);
    StoreBe32(reply + 8, report.blockBytes);
    const std::uint32_t bytes =
        std::min({kReadCapacity16Bytes, transferLength,
                  LoadBe32(cdb + kAllocationLengthOffset)});
    std::memcpy(data, reply, bytes);
    return bytes;
  }
  return 0;
}

bool KnownCommand(const unsigned char* cdb) {
  return cdb[0] == kReadCapacity10 || IsReadCapacity16(cdb);
}

}  // namespace

std::uint32_t AnswerPassThrough(const CapacityReport& report,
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
  if (!KnownCommand(request + 28)) return kErrorNotSupported;
  if (request[8] != kDataIn) return kErrorInvalidParameter;

  unsigned char cdb[16];
  std::memcpy(cdb, request + 28, sizeof cdb);
  auto* reply = static_cast<unsigned char*>(out);
  if (reply != request) std::memmove(reply, request, kPassThroughHeaderBytes);
  if (report.checkCondition) {
    const std::uint32_t sense = std::min<std::uint32_t>(
        senseLength, sizeof kUnitAttentionSense);
    std::memcpy(reply + senseOffset, kUnitAttentionSense, sense);
    reply[2] = kCheckCondition;
    reply[7] = static_cast<unsigned char>(sense);
    StoreLe32(reply + 12, 0);
    if (bytesReturned != nullptr) *bytesReturned = senseOffset + sense;
    return 0;
  }
  const std::uint32_t transferred =
      CapacityReply(report, cdb, cdbLength, transferLength, reply + dataOffset);
  if (transferred == 0) return kErrorInvalidParameter;
  reply[2] = 0;  // ScsiStatus: good
  reply[7] = 0;  // no sense data
  StoreLe32(reply + 12, transferred);
  if (bytesReturned != nullptr) *bytesReturned = dataOffset + transferred;
  return 0;
}

}  // namespace qv::sim
