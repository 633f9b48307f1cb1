/*
 * Builds the commands that ask a drive for its rotation rate and turns each completed answer into
 * a ReportedRotation; sending them is left to the caller. A Build function sets up a command
 * around the caller's buffer, and the matching Parse function later receives that command with its
 * status, transfer count and sense filled in. The parsers settle whether the bytes can be believed
 * before they read a rate from them. Those that find a rate code all end in RotationFromCode, so a
 * code means the same whichever command brought it. No state is kept between calls.
 */
#include "drive/rotation_requests.h"

#include <algorithm>
#include <cstring>

#include "drive/device_commands.h"
#include "drive/sense_data.h"
#include "platform/byte_order.h"
#include "platform/rotation_layouts.h"

namespace qv {

namespace {

// A bridge that hangs on ATA PASS-THROUGH must not hold the run for long.
constexpr std::uint32_t kAtaTimeoutMs = 3000;
constexpr unsigned char kIdentifySignature = 0xA5;

// SCSI pages hold their lengths and the rate high byte first: 1Ch 20h is 1C20h, or 7200.
std::uint16_t LoadBe16(const unsigned char* at) {
  return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
}

// ATA words come low byte first, also inside page 89h: 7200 arrives there as 20h 1Ch.
std::uint16_t LoadLe16(const unsigned char* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

// The data of a command completed with GOOD status and at least `needed`
// bytes transferred, or null.
const unsigned char* GoodData(const DeviceCommand& answered,
                              std::uint32_t needed) {
  // GOOD status alone is not enough: after a short transfer the bytes beyond it are not the
  // drive's answer.
  if (answered.status != kStatusGood || answered.Transferred() < needed) {
    return nullptr;
  }
  return static_cast<const unsigned char*>(answered.data);
}

// The answer of a translating bridge to a command it completed: CHECK
// CONDITION, RECOVERED ERROR (or none), 00h/1Dh and ATA registers without
// an error.
bool IsAtaInformationOfSuccess(const DeviceCommand& answered) {
  if (answered.status != kStatusCheckCondition) return false;
  const std::optional<SenseData> sense = SenseOf(answered);
  // A deferred error tells of an earlier command, so it cannot vouch for the data of this one.
  return sense && !sense->deferred &&
         (sense->key == kSenseRecoveredError || sense->key == 0) &&
         sense->asc == kAscAtaInformation &&
         sense->ascq == kAscqAtaInformation && sense->ata &&
         (sense->ata->status & kAtaStatusError) == 0;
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
    // Codes such as 0, 0400h and FFFFh end here with rpm left at 0. The source stays set, because
    // the drive did answer.
    rotation.kind = ReportedRotation::Kind::kNotReported;
  }
  return rotation;
}

DeviceCommand BuildSupportedPagesCommand(unsigned char* data) {
  return InquiryPageCommand(kSupportedPagesPage, data, kSupportedPagesBytes);
}

std::optional<std::bitset<256>> ParseSupportedPages(const DeviceCommand& answered) {
  const unsigned char* page = GoodData(answered, 4);
  if (page == nullptr || page[1] != kSupportedPagesPage) return std::nullopt;
  const std::uint32_t listed = LoadBe16(page + 2);
  // The length field counts the bytes after the 4-byte header, but it is the device's word only.
  // With 5 pages listed the end is 9; if just 8 bytes arrived, it is 8 and the last page is left
  // out. Without the other two bounds a length of FFFFh would read far past the buffer.
  const std::uint32_t end = std::min<std::uint32_t>(
      {4 + listed, answered.Transferred(), answered.dataBytes});
  std::bitset<256> pages;
  for (std::uint32_t i = 4; i < end; ++i) pages.set(page[i]);
  return pages;
}

DeviceCommand BuildBlockCharacteristicsCommand(unsigned char* data) {
  return InquiryPageCommand(kBlockCharacteristicsPage, data,
                            kBlockCharacteristicsBytes);
}

std::optional<ReportedRotation> ParseBlockCharacteristicsReply(
    const DeviceCommand& answered) {
  constexpr std::uint32_t kRateEnd = kRotationRateOffset + 2;
  const unsigned char* page = GoodData(answered, kRateEnd);
  // The page must name itself, and its own length must reach the rate as well as the transfer. The
  // length leaves out the 4 header bytes, hence kRateEnd - 4: a rate at offset 4 ends at 6 and
  // needs a length of at least 2.
  if (page == nullptr || page[1] != kBlockCharacteristicsPage ||
      LoadBe16(page + 2) < kRateEnd - 4) {
    return std::nullopt;
  }
  return RotationFromCode(LoadBe16(page + kRotationRateOffset), kSourceVpdPage);
}

DeviceCommand BuildAtaInformationCommand(unsigned char* data) {
  return InquiryPageCommand(kAtaInformationPage, data, kAtaInformationBytes);
}

std::optional<ReportedRotation> ParseAtaInformationReply(
    const DeviceCommand& answered) {
  const unsigned char* page = GoodData(answered, kAtaInformationBytes);
  // GoodData comes first because it proves that all 572 bytes arrived; the command byte and the
  // IDENTIFY block are then read without further bounds checks. The page's length field must be at
  // least 568, which is 572 less the header.
  if (page == nullptr || page[1] != kAtaInformationPage ||
      LoadBe16(page + 2) < kAtaInformationBytes - 4 ||
      page[kAtaInformationCommand] != kAtaIdentifyDevice ||
      !IdentifyDataIsSound(page + kAtaInformationIdentify)) {
    return std::nullopt;
  }
  return RotationFromCode(
      LoadLe16(page + kAtaInformationIdentify + kIdentifyRotationOffset),
      kSourceAtaInformation);
}

DeviceCommand BuildAtaIdentifyCommand(unsigned char* data, CommandRoute route) {
  return AtaIdentifyCommand(data, route, kAtaTimeoutMs);
}

// The last byte of the block is chosen so that all 512 add up to 0 modulo 256: if the others sum
// to 1234h, it is CCh. The sum cannot overflow, since 512 times 255 is only 130560. A block
// without the signature has no checksum to test and passes once any byte is non-zero.
bool IdentifyDataIsSound(const unsigned char* data) {
  unsigned sum = 0;
  bool any = false;
  for (std::uint32_t i = 0; i < kIdentifyBytes; ++i) {
    sum += data[i];
    any = any || data[i] != 0;
  }
  // A zero block has no signature and would pass the next test, then read as code 0, a drive that
  // answered "not reported".
  if (!any) return false;
  return data[kIdentifyBytes - 2] != kIdentifySignature || (sum & 0xFF) == 0;
}

std::optional<ReportedRotation> ParseAtaIdentifyReply(const DeviceCommand& answered) {
  // A bridge that reports the registers with CHECK CONDITION may report
  // nothing of the transfer: the data itself must then tell.
  const unsigned char* data =
      IsAtaInformationOfSuccess(answered)
          ? static_cast<const unsigned char*>(answered.data)
          : GoodData(answered, kIdentifyBytes);
  // On the CHECK CONDITION path no transfer count was tested, so the buffer's size is checked here
  // before 512 bytes of it are read. If the buffer was zeroed beforehand and nothing arrived, the
  // all-zero test rejects it.
  if (data == nullptr || answered.dataBytes < kIdentifyBytes ||
      !IdentifyDataIsSound(data)) {
    return std::nullopt;
  }
  return RotationFromCode(LoadLe16(data + kIdentifyRotationOffset),
                          kSourceAtaIdentify);
}

void BuildSeekPenaltyQuery(unsigned char (&query)[kPropertyQueryBytes]) {
  std::memset(query, 0, sizeof query);
  StoreLe32(query, kSeekPenaltyProperty);  // QueryType 0: the standard query
}

std::optional<ReportedRotation> ParseSeekPenaltyReply(
    const unsigned char* descriptor, std::uint32_t returned) {
  // The order matters: the first test proves that bytes 4 to 7, the descriptor's Size field, were
  // delivered before the second reads them. Both the delivered bytes and the stated size must
  // include the flag.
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
