// The byte layouts of the read-only requests that ask a drive for its own
// rotation rate, shared by the code that builds them (drive/) and the layers
// that carry or answer them (Linux, the simulated drive):
// - INQUIRY of the Block Device Characteristics VPD page (B1h);
// - IDENTIFY DEVICE inside the SCSI command ATA PASS-THROUGH (16), which the
//   Windows layer may also carry through the port's ATA pass-through;
// - the seek-penalty property of IOCTL_STORAGE_QUERY_PROPERTY.
#pragma once

#include <cstdint>

namespace qv {

// INQUIRY with EVPD set: byte 1 bit 0, the page code in byte 2.
inline constexpr unsigned char kScsiInquiry = 0x12;
inline constexpr unsigned char kInquiryEvpd = 0x01;
// Page 00h lists the pages the device has: their codes from byte 4, as many
// as bytes 2-3 say.
inline constexpr unsigned char kSupportedPagesPage = 0x00;
inline constexpr unsigned char kBlockCharacteristicsPage = 0xB1;
// The page: code in byte 1, length of what follows byte 3 in bytes 2-3,
// MEDIUM ROTATION RATE big-endian in bytes 4-5. 64 bytes in all.
inline constexpr std::uint32_t kBlockCharacteristicsBytes = 64;
inline constexpr std::uint32_t kRotationRateOffset = 4;

// The ATA Information page (89h) of a translating bridge: code in byte 1,
// length of what follows byte 3 in bytes 2-3 (238h), the command that
// filled it in byte 56 (ECh: IDENTIFY DEVICE), the 512 bytes of IDENTIFY
// data from byte 60.
inline constexpr unsigned char kAtaInformationPage = 0x89;
inline constexpr std::uint16_t kAtaInformationBytes = 572;
inline constexpr std::uint32_t kAtaInformationCommand = 56;
inline constexpr std::uint32_t kAtaInformationIdentify = 60;

// MEDIUM ROTATION RATE, and IDENTIFY DEVICE word 217 with the same coding.
inline constexpr std::uint16_t kRotationNotReported = 0x0000;
inline constexpr std::uint16_t kRotationNonRotating = 0x0001;
inline constexpr std::uint16_t kRotationLowestRpm = 0x0401;
inline constexpr std::uint16_t kRotationHighestRpm = 0xFFFE;

// IDENTIFY DEVICE: 512 bytes of little-endian words; word 217 is the rate.
// Word 255: A5h in its low byte, and then in its high byte the value that
// makes all 512 bytes sum to zero (modulo 256).
inline constexpr unsigned char kAtaIdentifyDevice = 0xEC;
inline constexpr std::uint32_t kIdentifyBytes = 512;
inline constexpr std::uint32_t kIdentifyRotationOffset = 2 * 217;

// ATA PASS-THROUGH (16). Byte 1: PROTOCOL in bits 4-1, EXTEND in bit 0.
// Byte 2: OFF_LINE 7-6, CK_COND 5, T_TYPE 4, T_DIR 3 (1: from the device),
// BYTE_BLOCK 2, T_LENGTH 1-0 (2: the length is in COUNT). Bytes 3-12:
// FEATURES, COUNT, LBA (each high byte first), 13: DEVICE, 14: COMMAND.
inline constexpr unsigned char kAtaPassThrough16 = 0x85;
inline constexpr unsigned kAtaPassThrough16Bytes = 16;
inline constexpr unsigned char kAtaProtocolPioDataIn = 4;
inline constexpr unsigned char kAtaTransferFromDevice = 0x08;  // T_DIR
inline constexpr unsigned char kAtaLengthInBlocks = 0x04;      // BYTE_BLOCK
inline constexpr unsigned char kAtaLengthInCount = 0x02;       // T_LENGTH
inline constexpr unsigned kAtaPassThroughCount = 6;            // COUNT (7:0)
inline constexpr unsigned kAtaPassThroughCommand = 14;

// The ATA status register: ERR in bit 0.
inline constexpr unsigned char kAtaStatusError = 0x01;

// STORAGE_PROPERTY_QUERY with PropertyId StorageDeviceSeekPenaltyProperty;
// the answer is DEVICE_SEEK_PENALTY_DESCRIPTOR: Version u32, Size u32,
// IncursSeekPenalty (one byte), padded to 12 bytes.
inline constexpr std::uint32_t kSeekPenaltyProperty = 7;
inline constexpr std::uint32_t kSeekPenaltyBytes = 12;
inline constexpr std::uint32_t kSeekPenaltyFlagOffset = 8;

// Writes the seek-penalty descriptor into `out` (`outSize` bytes); returns
// the bytes written, 0 when it does not fit.
std::uint32_t BuildSeekPenaltyDescriptor(bool incursSeekPenalty, void* out,
                                         std::uint32_t outSize);

}  // namespace qv
