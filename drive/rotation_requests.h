// The requests that ask a drive for its own rotation rate and the parsers
// of their answers, built once here for every platform (layouts in
// platform/rotation_layouts.h). Each parser gives no value when the request
// got no usable answer: a failed status, too few bytes, another page.
#pragma once

#include <cstdint>
#include <optional>

#include "drive/reported_rotation.h"

namespace qv {

// The answers' sources, as ReportedRotation::source names them.
inline constexpr char kSourceVpdPage[] = "VPD B1h";
inline constexpr char kSourceAtaIdentify[] = "ATA IDENTIFY word 217";
inline constexpr char kSourceSeekPenalty[] = "seek penalty";

// The MEDIUM ROTATION RATE coding that VPD B1h and IDENTIFY word 217 share:
// 0 not reported, 1 non-rotating, 0401h-FFFEh a rate, any other value is
// reserved and counts as not reported.
ReportedRotation RotationFromCode(std::uint16_t code, const char* source);

// A SCSI pass-through request: the 32-bit SCSI_PASS_THROUGH header, sense
// and data in one area that is both input and output.
inline constexpr std::uint32_t kScsiRequestBytes = 592;
inline constexpr std::uint32_t kScsiRequestHeaderBytes = 44;
inline constexpr std::uint32_t kScsiRequestDataOffset = 80;
struct ScsiRequest {
  alignas(8) unsigned char area[kScsiRequestBytes];
  std::uint32_t outSize = 0;  // header to the end of the data asked for
};

// INQUIRY, EVPD, page B1h, 64 bytes.
ScsiRequest BuildBlockCharacteristicsRequest();
std::optional<ReportedRotation> ParseBlockCharacteristicsReply(
    const ScsiRequest& request);

// ATA PASS-THROUGH (16) carrying IDENTIFY DEVICE, PIO data-in, one block.
ScsiRequest BuildAtaIdentifyCommandRequest();
std::optional<ReportedRotation> ParseAtaIdentifyCommandReply(
    const ScsiRequest& request);

// IDENTIFY DEVICE in the ATA_PASS_THROUGH_EX area of IOCTL_ATA_PASS_THROUGH.
inline constexpr std::uint32_t kAtaRequestBytes = 40 + 512;
struct AtaRequest {
  alignas(8) unsigned char area[kAtaRequestBytes];
};
AtaRequest BuildAtaIdentifyRequest();
std::optional<ReportedRotation> ParseAtaIdentifyReply(const AtaRequest& request);

// The STORAGE_PROPERTY_QUERY of the seek-penalty property, and its answer:
// no seek penalty is a non-rotating medium, a seek penalty a rotating one
// without a rate (kNotReported).
inline constexpr std::uint32_t kPropertyQueryBytes = 12;
void BuildSeekPenaltyQuery(unsigned char (&query)[kPropertyQueryBytes]);
std::optional<ReportedRotation> ParseSeekPenaltyReply(
    const unsigned char* descriptor, std::uint32_t returned);

}  // namespace qv
