// The simulated drive's answers to the read-only commands for its rotation
// rate (layouts in platform/rotation_layouts.h), from its RotationReport:
// - INQUIRY with EVPD of page 00h: the pages the drive has (00h, 89h when
//   the report has an ATA Information answer, B1h when it has a page one);
// - INQUIRY with EVPD of page 89h: 572 bytes, IDENTIFY DEVICE data with
//   word 217 from byte 60;
// - INQUIRY with EVPD of page B1h: the 64-byte page with the rate; another
//   page, or B1h when the report has none, ends in CHECK CONDITION with
//   ILLEGAL REQUEST, INVALID FIELD IN CDB, as a disk without the page does;
// - ATA PASS-THROUGH (16) with IDENTIFY DEVICE, PIO data-in, one block: 512
//   bytes with word 217 and the word-255 checksum; without an IDENTIFY
//   answer, or for any other ATA command, CHECK CONDITION with ILLEGAL
//   REQUEST, INVALID COMMAND OPERATION CODE, as a bridge without the ATA
//   translation does;
// - the same IDENTIFY by the port's ATA pass-through: the same 512 bytes;
//   without an answer the call fails (1, as on a port without it);
// - the seek-penalty property: the descriptor, or failure (50).
#pragma once

#include <cstdint>

#include "platform/device_command.h"
#include "platform/sim/drive_model.h"

namespace qv::sim {

// Whether the command is one of the rotation commands (INQUIRY with EVPD,
// ATA PASS-THROUGH (16)).
bool IsRotationCommand(const DeviceCommand& command);

// Answers a rotation command by the SCSI route. Returns 0 or the error code
// the call fails with.
std::uint32_t AnswerRotationCommand(const RotationReport& report,
                                    DeviceCommand& command);

// Answers IDENTIFY DEVICE by the port's ATA pass-through.
std::uint32_t AnswerAtaPort(const RotationReport& report, DeviceCommand& command);

// The 512 bytes of IDENTIFY DEVICE with rotation code `code`: zero but word
// 217 and the checksum word 255.
void WriteIdentify(std::uint16_t code, unsigned char* data);

std::uint32_t AnswerSeekPenalty(const RotationReport& report, void* out,
                                std::uint32_t outSize,
                                std::uint32_t* bytesReturned);

}  // namespace qv::sim
