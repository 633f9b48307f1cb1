#include "drive/rotation_requests.h"

#include <cstring>

#include "platform/byte_order.h"
#include "platform/rotation_layouts.h"

namespace qv {

namespace {

constexpr std::uint32_t kSenseOffset = 48;
constexpr unsigned char kSenseBytes = 32;
constexpr std::uint32_t kTimeoutSeconds = 5;
constexpr unsigned char kScsiStatusGood = 0;

std::uint16_t LoadBe16(const unsigned char* at) {
  return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
}

std::uint16_t LoadLe16(const unsigned char* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

ScsiRequest BuildScsiRequest(const unsigned char* cdb, unsigned cdbLength,
                             std::uint32_t dataBytes) {
  ScsiRequest request;
  unsigned char* area = request.area;
  std::memset(area, 0, kScsiRequestBytes);
  StoreLe16(area + 0, kScsiRequestHeaderBytes);  // Length
  area[6] = static_cast<unsigned char>(cdbLength);
  area[7] = kSenseBytes;                         // SenseInfoLength
  area[8] = 1;                                   // DataIn: from the device
  StoreLe32(area + 12, dataBytes);               // DataTransferLength
  StoreLe32(area + 16, kTimeoutSeconds);
  StoreLe32(area + 20, kScsiRequestDataOffset);
  StoreLe32(area + 24, kSenseOffset);
  std::memcpy(area + 28, cdb, cdbLength);
  request.outSize = kScsiRequestDataOffset + dataBytes;
  return request;
}

// The data of a completed SCSI request with GOOD status and at least
// `needed` bytes transferred, or null.
const unsigned char* GoodScsiData(const ScsiRequest& request,
                                  std::uint32_t needed) {
  if (request.area[2] != kScsiStatusGood) return nullptr;
  if (LoadLe32(request.area + 12) < needed) return nullptr;
  return request.area + kScsiRequestDataOffset;
}

}  // namespace

ReportedRotation RotationFromCode(std::uint16_t code, const char* source) {
  ReportedRotation rotation;
  rotation.source = source;
  if (code == kRotationNonRotating) {
    rotation.kind = ReportedRotation::Kind::kNonRotating;
  } else if (code >= kRotationLowestRpm && code <= kRotationHighestRpm) {
    rotation.kind = ReportedRotation::Kind::kRate;
    rotation.rpm = code;
  } else {
    rotation.kind = ReportedRotation::Kind::kNotReported;
  }
  return rotation;
}

ScsiRequest BuildBlockCharacteristicsRequest() {
  const unsigned char cdb[6] = {kScsiInquiry, kInquiryEvpd,
                                kBlockCharacteristicsPage, 0,
                                kBlockCharacteristicsBytes, 0};
  return BuildScsiRequest(cdb, sizeof cdb, kBlockCharacteristicsBytes);
}

std::optional<ReportedRotation> ParseBlockCharacteristicsReply(
    const ScsiRequest& request) {
  constexpr std::uint32_t kRateEnd = kRotationRateOffset + 2;
  const unsigned char* page = GoodScsiData(request, kRateEnd);
  if (page == nullptr || page[1] != kBlockCharacteristicsPage ||
      LoadBe16(page + 2) < kRateEnd - 4) {
    return std::nullopt;
  }
  return RotationFromCode(LoadBe16(page + kRotationRateOffset), kSourceVpdPage);
}

ScsiRequest BuildAtaIdentifyCommandRequest() {
  unsigned char cdb[kAtaPassThrough16Bytes] = {};
  cdb[0] = kAtaPassThrough16;
  cdb[1] = kAtaProtocolPioDataIn << 1;
  cdb[2] = kAtaTransferFromDevice | kAtaLengthInBlocks | kAtaLengthInCount;
  cdb[kAtaPassThroughCount] = 1;
  cdb[kAtaPassThroughCommand] = kAtaIdentifyDevice;
  return BuildScsiRequest(cdb, sizeof cdb, kIdentifyBytes);
}

std::optional<ReportedRotation> ParseAtaIdentifyCommandReply(
    const ScsiRequest& request) {
  const unsigned char* data = GoodScsiData(request, kIdentifyBytes);
  if (data == nullptr) return std::nullopt;
  return RotationFromCode(LoadLe16(data + kIdentifyRotationOffset),
                          kSourceAtaIdentify);
}

AtaRequest BuildAtaIdentifyRequest() {
  AtaRequest request;
  unsigned char* area = request.area;
  std::memset(area, 0, kAtaRequestBytes);
  StoreLe16(area + kAtaLength, kAtaHeaderBytes);
  StoreLe16(area + kAtaFlags, kAtaFlagDrdyRequired | kAtaFlagDataIn);
  StoreLe32(area + kAtaTransferLength, kIdentifyBytes);
  StoreLe32(area + kAtaTimeout, kTimeoutSeconds);
  StoreLe32(area + kAtaDataOffset, kAtaHeaderBytes);
  area[kAtaCurrentTaskFile + kTaskFileCount] = 1;
  area[kAtaCurrentTaskFile + kTaskFileCommand] = kAtaIdentifyDevice;
  return request;
}

std::optional<ReportedRotation> ParseAtaIdentifyReply(const AtaRequest& request) {
  const unsigned char* area = request.area;
  // On return the command byte holds the device's status register.
  if (area[kAtaCurrentTaskFile + kTaskFileCommand] & kAtaStatusError) {
    return std::nullopt;
  }
  if (LoadLe32(area + kAtaTransferLength) < kIdentifyBytes) return std::nullopt;
  return RotationFromCode(
      LoadLe16(area + kAtaHeaderBytes + kIdentifyRotationOffset),
      kSourceAtaIdentify);
}

void BuildSeekPenaltyQuery(unsigned char (&query)[kPropertyQueryBytes]) {
  std::memset(query, 0, sizeof query);
  StoreLe32(query, kSeekPenaltyProperty);  // QueryType 0: the standard query
}

std::optional<ReportedRotation> ParseSeekPenaltyReply(
    const unsigned char* descriptor, std::uint32_t returned) {
  if (returned <= kSeekPenaltyFlagOffset ||
      LoadLe32(descriptor + 4) <= kSeekPenaltyFlagOffset) {
    return std::nullopt;
  }
  ReportedRotation rotation;
  rotation.source = kSourceSeekPenalty;
  rotation.kind = descriptor[kSeekPenaltyFlagOffset] != 0
                      ? ReportedRotation::Kind::kNotReported
                      : ReportedRotation::Kind::kNonRotating;
  return rotation;
}

}  // namespace qv
