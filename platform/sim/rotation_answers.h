// The simulated drive's answers to the read-only requests for its rotation
// rate (layouts in platform/rotation_layouts.h), from its RotationReport:
// - INQUIRY with EVPD of page B1h: the 64-byte page with the rate; another
//   page, or B1h when the report has none, ends in CHECK CONDITION with
//   ILLEGAL REQUEST, INVALID FIELD IN CDB, as a disk without the page does;
// - ATA PASS-THROUGH (16) with IDENTIFY DEVICE, PIO data-in, one block: 512
//   bytes with word 217; without an IDENTIFY answer, or for any other ATA
//   command, CHECK CONDITION with ILLEGAL REQUEST, INVALID COMMAND
//   OPERATION CODE, as a bridge without the ATA translation does;
// - the ATA_PASS_THROUGH_EX of IOCTL_ATA_PASS_THROUGH: the same 512 bytes;
//   without an answer the call fails (1, as on a port without it);
// - the seek-penalty property: the descriptor, or failure (50).
#pragma once

#include <cstdint>

#include "platform/sim/drive_model.h"

namespace qv::sim {

// Whether the SCSI command block is one of the two rotation commands.
bool IsRotationCommand(const unsigned char* cdb);

// Answers a rotation command whose 44-byte header (already checked to fit
// `outSize`) is `request`: the header copied to `out`, then status, sense
// and data. Returns 0 or the error code the call fails with.
std::uint32_t AnswerRotationCommand(const RotationReport& report,
                                    const unsigned char* request, void* out,
                                    std::uint32_t outSize,
                                    std::uint32_t* bytesReturned);

std::uint32_t AnswerAtaPassThrough(const RotationReport& report,
                                   const void* in, std::uint32_t inSize,
                                   void* out, std::uint32_t outSize,
                                   std::uint32_t* bytesReturned);

std::uint32_t AnswerSeekPenalty(const RotationReport& report, void* out,
                                std::uint32_t outSize,
                                std::uint32_t* bytesReturned);

}  // namespace qv::sim
