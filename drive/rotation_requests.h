// The commands that ask a drive for its own rotation rate and the parsers
// of their answers (layouts in platform/rotation_layouts.h). Each parser
// gives no value when the command got no usable answer: a failed status,
// too few bytes, another page, IDENTIFY data whose checksum is wrong.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>

#include "drive/reported_rotation.h"
#include "platform/device_command.h"

namespace qv {

// The answers' sources, as ReportedRotation::source names them.
inline constexpr char kSourceVpdPage[] = "VPD B1h";
inline constexpr char kSourceAtaIdentify[] = "ATA IDENTIFY word 217";
inline constexpr char kSourceAtaInformation[] = "VPD 89h";
inline constexpr char kSourceSeekPenalty[] = "seek penalty";

// The MEDIUM ROTATION RATE coding that VPD B1h and IDENTIFY word 217 share:
// 0 not reported, 1 non-rotating, 0401h-FFFEh a rate, any other value is
// reserved and counts as not reported.
ReportedRotation RotationFromCode(std::uint16_t code, const char* source);

// INQUIRY of VPD page 00h, the pages the device has; asked before any
// other page, and only the pages it lists are asked.
inline constexpr std::uint16_t kSupportedPagesBytes = 252;
DeviceCommand BuildSupportedPagesCommand(unsigned char* data);
std::optional<std::bitset<256>> ParseSupportedPages(const DeviceCommand& answered);

// INQUIRY of page B1h, 64 bytes.
DeviceCommand BuildBlockCharacteristicsCommand(unsigned char* data);
std::optional<ReportedRotation> ParseBlockCharacteristicsReply(
    const DeviceCommand& answered);

// INQUIRY of the ATA Information page 89h, 572 bytes: word 217 of the
// IDENTIFY DEVICE data in it, checked as below; a page filled by another
// command (IDENTIFY PACKET DEVICE) gives nothing.
DeviceCommand BuildAtaInformationCommand(unsigned char* data);
std::optional<ReportedRotation> ParseAtaInformationReply(
    const DeviceCommand& answered);

// IDENTIFY DEVICE (512 bytes into `data`) inside ATA PASS-THROUGH (16), by
// the SCSI command or the port's ATA pass-through. Answered are GOOD with
// the whole block, and the translating bridge's CHECK CONDITION / RECOVERED
// ERROR with an ATA status of no error (ASC/ASCQ 00h/1Dh); the data must
// not be all zero and, where word 255 carries the A5h signature, must sum
// to zero.
DeviceCommand BuildAtaIdentifyCommand(unsigned char* data, CommandRoute route);
std::optional<ReportedRotation> ParseAtaIdentifyReply(const DeviceCommand& answered);
// The checks above on the 512 bytes alone.
bool IdentifyDataIsSound(const unsigned char* data);

// The STORAGE_PROPERTY_QUERY of the seek-penalty property, and its answer:
// no seek penalty is a non-rotating medium, a seek penalty a rotating one
// without a rate (kNotReported).
inline constexpr std::uint32_t kPropertyQueryBytes = 12;
void BuildSeekPenaltyQuery(unsigned char (&query)[kPropertyQueryBytes]);
std::optional<ReportedRotation> ParseSeekPenaltyReply(
    const unsigned char* descriptor, std::uint32_t returned);

}  // namespace qv
