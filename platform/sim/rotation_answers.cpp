#include "platform/sim/rotation_answers.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/platform.h"
#include "platform/rotation_layouts.h"
#include "platform/sim/scsi_pass_through.h"

namespace qv::sim {

namespace {

constexpr unsigned char kCheckCondition = 0x02;
constexpr unsigned char kIllegalRequest = 0x05;
constexpr unsigned char kInvalidOperationCode = 0x20;
constexpr unsigned char kInvalidFieldInCdb = 0x24;
constexpr std::uint32_t kFixedSenseBytes = 18;

void StoreBe16(unsigned char* at, std::uint16_t value) {
  at[0] = static_cast<unsigned char>(value >> 8);
  at[1] = static_cast<unsigned char>(value);
}

// The 512 bytes of IDENTIFY DEVICE: all zero but word 217.
void WriteIdentify(std::uint16_t code, unsigned char* data) {
  std::memset(data, 0, kIdentifyBytes);
  StoreLe16(data + kIdentifyRotationOffset, code);
}

bool IsIdentifyCommand(const unsigned char* cdb) {
  return (cdb[1] >> 1 & 0x0F) == kAtaProtocolPioDataIn &&
         (cdb[2] & 0x0F) ==
             (kAtaTransferFromDevice | kAtaLengthInBlocks | kAtaLengthInCount) &&
         cdb[kAtaPassThroughCount] == 1 &&
         cdb[kAtaPassThroughCommand] == kAtaIdentifyDevice;
}

// Fills `data` (`room` bytes) with the command's answer; returns its length,
// or 0 with the additional sense code in *refusal.
std::uint32_t Reply(const RotationReport& report, const unsigned char* cdb,
                    unsigned char* data, std::uint32_t room,
                    unsigned char* refusal) {
  if (cdb[0] == kScsiInquiry) {
    *refusal = kInvalidFieldInCdb;
    if (cdb[2] != kBlockCharacteristicsPage || !report.vpdPage) return 0;
    unsigned char page[kBlockCharacteristicsBytes] = {};
    page[1] = kBlockCharacteristicsPage;
    StoreBe16(page + 2, kBlockCharacteristicsBytes - 4);
    StoreBe16(page + kRotationRateOffset, *report.vpdPage);
    const std::uint32_t length = std::min(room, kBlockCharacteristicsBytes);
    std::memcpy(data, page, length);
    return length;
  }
  *refusal = kInvalidOperationCode;
  if (!IsIdentifyCommand(cdb) || !report.ataIdentify || room < kIdentifyBytes) {
    return 0;
  }
  WriteIdentify(*report.ataIdentify, data);
  return kIdentifyBytes;
}

}  // namespace

bool IsRotationCommand(const unsigned char* cdb) {
  return (cdb[0] == kScsiInquiry && (cdb[1] & kInquiryEvpd) != 0) ||
         cdb[0] == kAtaPassThrough16;
}

std::uint32_t AnswerRotationCommand(const RotationReport& report,
                                    const unsigned char* request, void* out,
                                    std::uint32_t,
                                    std::uint32_t* bytesReturned) {
  const std::uint32_t transferLength = LoadLe32(request + 12);
  const std::uint32_t dataOffset = LoadLe32(request + 20);
  const std::uint32_t senseOffset = LoadLe32(request + 24);
  const unsigned senseLength = request[7];
  if (request[8] != 1) return kErrorInvalidParameter;  // DataIn

  auto* reply = static_cast<unsigned char*>(out);
  unsigned char header[kPassThroughHeaderBytes];
  std::memcpy(header, request, sizeof header);
  unsigned char refusal = 0;
  const std::uint32_t length =
      Reply(report, header + 28, reply + dataOffset, transferLength, &refusal);
  std::memcpy(reply, header, sizeof header);
  StoreLe32(reply + 12, length);
  if (length > 0) {
    reply[2] = 0;
    reply[7] = 0;
  } else {
    unsigned char sense[kFixedSenseBytes] = {0x70, 0, kIllegalRequest};
    sense[7] = kFixedSenseBytes - 8;
    sense[12] = refusal;
    const unsigned written = std::min<unsigned>(senseLength, kFixedSenseBytes);
    std::memcpy(reply + senseOffset, sense, written);
    reply[2] = kCheckCondition;
    reply[7] = static_cast<unsigned char>(written);
  }
  if (bytesReturned != nullptr) {
    *bytesReturned = length > 0 ? dataOffset + length : kPassThroughHeaderBytes;
  }
  return 0;
}

std::uint32_t AnswerAtaPassThrough(const RotationReport& report,
                                   const void* in, std::uint32_t inSize,
                                   void* out, std::uint32_t outSize,
                                   std::uint32_t* bytesReturned) {
  if (in == nullptr || out == nullptr || inSize < kAtaHeaderBytes ||
      outSize < kAtaHeaderBytes) {
    return kErrorInvalidParameter;
  }
  unsigned char header[kAtaHeaderBytes];
  std::memcpy(header, in, sizeof header);
  const std::uint32_t transferLength = LoadLe32(header + kAtaTransferLength);
  const std::uint32_t dataOffset = LoadLe32(header + kAtaDataOffset);
  if ((header[kAtaLength] | header[kAtaLength + 1] << 8) != kAtaHeaderBytes ||
      dataOffset < kAtaHeaderBytes || dataOffset > outSize ||
      transferLength > outSize - dataOffset) {
    return kErrorInvalidParameter;
  }
  const unsigned char* taskFile = header + kAtaCurrentTaskFile;
  const bool identify =
      taskFile[kTaskFileCommand] == kAtaIdentifyDevice &&
      (header[kAtaFlags] & (kAtaFlagDataIn | kAtaFlagDataOut)) ==
          kAtaFlagDataIn &&
      transferLength >= kIdentifyBytes;
  if (!identify || !report.ataIdentify) return kErrorInvalidFunction;
  auto* reply = static_cast<unsigned char*>(out);
  std::memcpy(reply, header, sizeof header);
  WriteIdentify(*report.ataIdentify, reply + dataOffset);
  StoreLe32(reply + kAtaTransferLength, kIdentifyBytes);
  reply[kAtaCurrentTaskFile] = 0;                       // error register
  reply[kAtaCurrentTaskFile + kTaskFileCommand] = 0x50;  // ready, no error
  if (bytesReturned != nullptr) *bytesReturned = dataOffset + kIdentifyBytes;
  return 0;
}

std::uint32_t AnswerSeekPenalty(const RotationReport& report, void* out,
                                std::uint32_t outSize,
                                std::uint32_t* bytesReturned) {
  if (!report.seekPenalty) return kErrorNotSupported;
  const std::uint32_t written =
      BuildSeekPenaltyDescriptor(*report.seekPenalty, out, outSize);
  if (written == 0) return kErrorInvalidParameter;
  if (bytesReturned != nullptr) *bytesReturned = written;
  return 0;
}

}  // namespace qv::sim
