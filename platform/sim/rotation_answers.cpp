/*
 * Answers the rotation-rate commands by building raw reply bytes from the optional fields of a
 * RotationReport, where an absent field means the drive lacks that answer. On the SCSI route
 * AnswerRotationCommand turns an empty Reply into CHECK CONDITION with sense data, so the call
 * itself succeeds. AnswerAtaPort fails the call instead. Both routes produce their IDENTIFY data
 * with WriteIdentify, and nothing is kept between calls.
 */
#include "platform/sim/rotation_answers.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/platform.h"
#include "platform/rotation_layouts.h"
#include "platform/sense_layouts.h"

namespace qv::sim {

namespace {


// SCSI page fields are big-endian, unlike the IDENTIFY words: 7200 (0x1C20) is stored here as 1C
// 20.
void StoreBe16(unsigned char* at, std::uint16_t value) {
  at[0] = static_cast<unsigned char>(value >> 8);
  at[1] = static_cast<unsigned char>(value);
}

// Does not look at the opcode, which callers must have checked. Requiring dataBytes to hold a
// whole IDENTIFY block lets them write all of it without another size test.
bool IsIdentifyCommand(const DeviceCommand& command) {
  const unsigned char* cdb = command.block;
  return (cdb[1] >> 1 & 0x0F) == kAtaProtocolPioDataIn &&
         (cdb[2] & 0x0F) ==
             (kAtaTransferFromDevice | kAtaLengthInBlocks | kAtaLengthInCount) &&
         cdb[kAtaPassThroughCount] == 1 &&
         cdb[kAtaPassThroughCommand] == kAtaIdentifyDevice &&
         command.dataBytes >= kIdentifyBytes;
}

// A VPD page of `bytes` from `page` into the command's data, cut at its
// length; returns the bytes transferred.
std::uint32_t AnswerPage(const unsigned char* page, std::uint32_t bytes,
                         DeviceCommand& command) {
  const std::uint32_t length = std::min(command.dataBytes, bytes);
  std::memcpy(command.data, page, length);
  return length;
}

// Fills the command's data with the answer; returns its length, or 0 with
// the additional sense code in *refusal.
std::uint32_t Reply(const RotationReport& report, DeviceCommand& command,
                    unsigned char* refusal) {
  const unsigned char* cdb = command.block;
  // The refusal code is stored before the page tests, so that each return of 0 below already
  // carries it.
  if (cdb[0] == kScsiInquiry) {
    *refusal = kAscInvalidFieldInCdb;
    if (cdb[2] == kSupportedPagesPage) {
      unsigned char pages[8] = {0, kSupportedPagesPage, 0, 1,
                                kSupportedPagesPage};
      // Byte 3 counts the listed pages and also gives the next free place. With both optional
      // pages the count goes from 1 to 3, places 5 and 6 are filled, and 7 bytes are sent.
      if (report.ataInformation) pages[4 + pages[3]++] = kAtaInformationPage;
      if (report.vpdPage) pages[4 + pages[3]++] = kBlockCharacteristicsPage;
      return AnswerPage(pages, 4u + pages[3], command);
    }
    if (cdb[2] == kAtaInformationPage && report.ataInformation) {
      unsigned char page[kAtaInformationBytes] = {};
      page[1] = kAtaInformationPage;
      // The length field leaves out the four header bytes: 568 for the 572-byte page.
      StoreBe16(page + 2, kAtaInformationBytes - 4);
      std::memcpy(page + 8, "ATA     ", 8);  // the translating layer's vendor
      page[kAtaInformationCommand] = kAtaIdentifyDevice;
      WriteIdentify(*report.ataInformation, page + kAtaInformationIdentify);
      return AnswerPage(page, sizeof page, command);
    }
    // Page 89h without an answer also ends here, since it is not the block characteristics page.
    if (cdb[2] != kBlockCharacteristicsPage || !report.vpdPage) return 0;
    unsigned char page[kBlockCharacteristicsBytes] = {};
    page[1] = kBlockCharacteristicsPage;
    StoreBe16(page + 2, kBlockCharacteristicsBytes - 4);
    StoreBe16(page + kRotationRateOffset, *report.vpdPage);
    return AnswerPage(page, sizeof page, command);
  }
  *refusal = kAscInvalidOperationCode;
  if (!IsIdentifyCommand(command) || !report.ataIdentify) return 0;
  WriteIdentify(*report.ataIdentify, static_cast<unsigned char*>(command.data));
  return kIdentifyBytes;
}

}  // namespace

void WriteIdentify(std::uint16_t code, unsigned char* data) {
  std::memset(data, 0, kIdentifyBytes);
  StoreLe16(data + kIdentifyRotationOffset, code);
  // The signature must be in place before the sum is taken. The last byte then brings the sum of
  // all 512 to 0 modulo 256: for code 0x1C20, 0x20 + 0x1C + 0xA5 = 0xE1, so it is 0x1F.
  data[kIdentifyBytes - 2] = 0xA5;
  unsigned sum = 0;
  for (std::uint32_t i = 0; i < kIdentifyBytes - 1; ++i) sum += data[i];
  data[kIdentifyBytes - 1] = static_cast<unsigned char>(0x100 - (sum & 0xFF));
}

bool IsRotationCommand(const DeviceCommand& command) {
  const unsigned char* cdb = command.block;
  return (cdb[0] == kScsiInquiry && (cdb[1] & kInquiryEvpd) != 0) ||
         cdb[0] == kAtaPassThrough16;
}

std::uint32_t AnswerRotationCommand(const RotationReport& report,
                                    DeviceCommand& command) {
  if (command.direction != CommandDirection::kFromDevice) {
    return kErrorInvalidParameter;
  }
  unsigned char refusal = 0;
  const std::uint32_t length = Reply(report, command, &refusal);
  if (length == 0) {
    AnswerFixedSense(kSenseIllegalRequest, refusal, 0, command);
    return 0;
  }
  // Cannot wrap, as Reply never returns more than dataBytes: a 64-byte page in a 255-byte buffer
  // leaves 191.
  command.residual = command.dataBytes - length;
  return 0;
}

std::uint32_t AnswerAtaPort(const RotationReport& report,
                            DeviceCommand& command) {
  if (command.block[0] != kAtaPassThrough16 || !IsIdentifyCommand(command) ||
      !report.ataIdentify) {
    return kErrorInvalidFunction;
  }
  WriteIdentify(*report.ataIdentify, static_cast<unsigned char*>(command.data));
  command.residual = command.dataBytes - kIdentifyBytes;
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
