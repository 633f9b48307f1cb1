// The byte layouts of SCSI sense data, shared by the code that reads it
// (drive/) and the layers that write it (the simulated drive, and the
// Windows layer, which answers the ATA port's registers the way a
// translating bridge does).
//
// Fixed format (70h current, 71h deferred): sense key in byte 2 bits 3-0,
// INFORMATION in bytes 3-6, additional length in byte 7, ASC and ASCQ in
// bytes 12-13. Descriptor format (72h, 73h): sense key in byte 1, ASC and
// ASCQ in bytes 2-3, additional length in byte 7, descriptors from byte 8,
// each a type, an additional length and that many bytes.
#pragma once

#include <cstdint>

#include "platform/device_command.h"

namespace qv {

inline constexpr unsigned char kSenseFixed = 0x70;
inline constexpr unsigned char kSenseFixedDeferred = 0x71;
inline constexpr unsigned char kSenseDescriptor = 0x72;
inline constexpr unsigned char kSenseDescriptorDeferred = 0x73;
inline constexpr unsigned kFixedSenseBytes = 18;

// Sense keys.
inline constexpr unsigned char kSenseRecoveredError = 0x01;
inline constexpr unsigned char kSenseNotReady = 0x02;
inline constexpr unsigned char kSenseIllegalRequest = 0x05;
inline constexpr unsigned char kSenseUnitAttention = 0x06;
inline constexpr unsigned char kSenseAbortedCommand = 0x0B;

// ASC/ASCQ 00h/1Dh: ATA PASS-THROUGH INFORMATION AVAILABLE, the answer of
// a command with CK_COND set or a translated ATA error; 29h/00h: power on
// or reset occurred; 20h/00h invalid command operation code; 24h/00h
// invalid field in CDB.
inline constexpr unsigned char kAscAtaInformation = 0x00;
inline constexpr unsigned char kAscqAtaInformation = 0x1D;
inline constexpr unsigned char kAscPowerOnOrReset = 0x29;
inline constexpr unsigned char kAscInvalidOperationCode = 0x20;
inline constexpr unsigned char kAscInvalidFieldInCdb = 0x24;

// The ATA Status Return descriptor: type 09h, additional length 0Ch; byte
// 2 bit 0 EXTEND, 3 ERROR, 4-5 COUNT (15:8, 7:0), 6-11 LBA (31:24, 7:0,
// 39:32, 15:8, 47:40, 23:16), 12 DEVICE, 13 STATUS. In fixed format the same answer sits in
// INFORMATION: ERROR, STATUS, DEVICE, COUNT (7:0).
inline constexpr unsigned char kAtaStatusReturnDescriptor = 0x09;
inline constexpr unsigned kAtaStatusReturnBytes = 14;

// The registers an ATA command leaves behind.
struct AtaRegisters {
  unsigned char error = 0;
  unsigned char status = 0;
  unsigned char device = 0;
  std::uint16_t count = 0;
  std::uint64_t lba = 0;  // 48 bits
};

// Fixed-format sense with `key`, `asc` and `ascq` into the command's sense
// area, and status CHECK CONDITION.
void AnswerFixedSense(unsigned char key, unsigned char asc, unsigned char ascq,
                      DeviceCommand& command);

// Descriptor-format sense `key`, 00h/1Dh with the ATA Status Return
// descriptor of `registers`, and status CHECK CONDITION.
void AnswerAtaStatusSense(unsigned char key, const AtaRegisters& registers,
                          DeviceCommand& command);

}  // namespace qv
