// The byte layouts of the read-only requests that ask a drive for its own
// rotation rate, shared by the code that builds them (drive/) and the layers
// that carry or answer them (Linux, the simulated drive):
// - INQUIRY of the Block Device Characteristics VPD page (B1h);
// - IDENTIFY DEVICE, either inside the SCSI command ATA PASS-THROUGH (16) or
//   in the Windows ATA_PASS_THROUGH_EX area;
// - the seek-penalty property of IOCTL_STORAGE_QUERY_PROPERTY.
#pragma once

#include <cstdint>

namespace qv {

// INQUIRY with EVPD set: byte 1 bit 0, the page code in byte 2.
inline constexpr unsigned char kScsiInquiry = 0x12;
inline constexpr unsigned char kInquiryEvpd = 0x01;
inline constexpr unsigned char kBlockCharacteristicsPage = 0xB1;
// The page: code in byte 1, length of what follows byte 3 in bytes 2-3,
// MEDIUM ROTATION RATE big-endian in bytes 4-5. 64 bytes in all.
inline constexpr std::uint32_t kBlockCharacteristicsBytes = 64;
inline constexpr std::uint32_t kRotationRateOffset = 4;

// MEDIUM ROTATION RATE, and IDENTIFY DEVICE word 217 with the same coding.
inline constexpr std::uint16_t kRotationNotReported = 0x0000;
inline constexpr std::uint16_t kRotationNonRotating = 0x0001;
inline constexpr std::uint16_t kRotationLowestRpm = 0x0401;
inline constexpr std::uint16_t kRotationHighestRpm = 0xFFFE;

// IDENTIFY DEVICE: 512 bytes of little-endian words; word 217 is the rate.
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

// ATA_PASS_THROUGH_EX of 32-bit Windows (40 bytes), the data area after it.
inline constexpr std::uint32_t kAtaHeaderBytes = 40;
inline constexpr std::uint32_t kAtaLength = 0;            // u16
inline constexpr std::uint32_t kAtaFlags = 2;             // u16
inline constexpr std::uint32_t kAtaTransferLength = 8;    // u32
inline constexpr std::uint32_t kAtaTimeout = 12;          // u32, seconds
inline constexpr std::uint32_t kAtaDataOffset = 20;       // u32 (ULONG_PTR)
inline constexpr std::uint32_t kAtaCurrentTaskFile = 32;  // 8 bytes
// The task file: features (error on return) 0, sector count 1, the three
// address bytes 2-4, device 5, command (status on return) 6.
inline constexpr std::uint32_t kTaskFileCount = 1;
inline constexpr std::uint32_t kTaskFileCommand = 6;
inline constexpr std::uint16_t kAtaFlagDrdyRequired = 0x01;
inline constexpr std::uint16_t kAtaFlagDataIn = 0x02;
inline constexpr std::uint16_t kAtaFlagDataOut = 0x04;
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
