/*
 * Turns raw sense bytes of either format into one SenseData, so that callers need not know which
 * format a device uses. SenseOf limits the reported length to the sense buffer and hands it to
 * ParseSense, which picks the parser by the response code. Each parser reads a field only when the
 * length reaches it. IsUnitAttention takes the same path.
 */
#include "drive/sense_data.h"

#include <algorithm>

namespace qv {

namespace {

std::optional<SenseData> ParseFixed(const unsigned char* sense,
                                    unsigned length) {
  if (length < 3) return std::nullopt;
  SenseData data;
  data.deferred = (sense[0] & 0x7F) == kSenseFixedDeferred;
  data.key = sense[2] & 0x0F;
  // The additional length may promise less than was delivered, or more.
  const unsigned end = length < 8 ? length : std::min(length, 8u + sense[7]);
  if (end > 12) data.asc = sense[12];
  if (end > 13) data.ascq = sense[13];
  if (end >= 7 && data.asc == kAscAtaInformation &&
      data.ascq == kAscqAtaInformation) {
    AtaRegisters ata;
    ata.error = sense[3];
    ata.status = sense[4];
    ata.device = sense[5];
    ata.count = sense[6];
    data.ata = ata;
  }
  return data;
}

AtaRegisters AtaStatusReturn(const unsigned char* d) {
  AtaRegisters ata;
  ata.error = d[3];
  ata.count = static_cast<std::uint16_t>(d[4] << 8 | d[5]);
  // The six LBA bytes are interleaved, the upper half's byte before the lower half's: d[6] goes to
  // bits 24-31 and d[7] to bits 0-7, and in the last round d[10] to bits 40-47 and d[11] to bits
  // 16-23.
  for (int i = 0; i < 3; ++i) {
    ata.lba |= static_cast<std::uint64_t>(d[6 + 2 * i]) << (24 + 8 * i) |
               static_cast<std::uint64_t>(d[7 + 2 * i]) << (8 * i);
  }
  ata.device = d[12];
  ata.status = d[13];
  return ata;
}

std::optional<SenseData> ParseDescriptor(const unsigned char* sense,
                                         unsigned length) {
  if (length < 2) return std::nullopt;
  SenseData data;
  data.deferred = (sense[0] & 0x7F) == kSenseDescriptorDeferred;
  data.key = sense[1] & 0x0F;
  if (length > 2) data.asc = sense[2];
  if (length > 3) data.ascq = sense[3];
  if (length < 8) return data;
  const unsigned end = std::min(length, 8u + sense[7]);
  // A descriptor takes at least its 2 header bytes, so the walk always advances; one that runs
  // past the end stops it, and what was found before is kept.
  for (unsigned at = 8; at + 2 <= end;) {
    const unsigned bytes = 2u + sense[at + 1];
    if (at + bytes > end) break;
    if (sense[at] == kAtaStatusReturnDescriptor &&
        bytes >= kAtaStatusReturnBytes) {
      data.ata = AtaStatusReturn(sense + at);
    }
    at += bytes;
  }
  return data;
}

}  // namespace

std::optional<SenseData> ParseSense(const unsigned char* sense,
                                    unsigned length) {
  if (sense == nullptr || length == 0) return std::nullopt;
  // Bit 7 is not part of the response code: in fixed format it marks the INFORMATION field as
  // valid, so 70h and F0h take the same branch.
  switch (sense[0] & 0x7F) {
    case kSenseFixed:
    case kSenseFixedDeferred:
      return ParseFixed(sense, length);
    case kSenseDescriptor:
    case kSenseDescriptorDeferred:
      return ParseDescriptor(sense, length);
    default:
      return std::nullopt;
  }
}

std::optional<SenseData> SenseOf(const DeviceCommand& command) {
  return ParseSense(command.sense,
                    std::min<unsigned>(command.senseLength, kSenseBytes));
}

bool IsUnitAttention(const DeviceCommand& command) {
  if (command.status != kStatusCheckCondition) return false;
  const std::optional<SenseData> sense = SenseOf(command);
  return sense && !sense->deferred && sense->key == kSenseUnitAttention;
}

}  // namespace qv
