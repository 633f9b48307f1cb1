// The simulated drive's side of the SCSI pass-through request: the 32-bit
// SCSI_PASS_THROUGH header (Length u16 @0, ScsiStatus @2, CdbLength @6,
// SenseInfoLength @7, DataIn @8, DataTransferLength u32 @12, TimeOutValue
// @16, DataBufferOffset u32 @20, SenseInfoOffset u32 @24, Cdb[16] @28) with
// its data and sense areas at offsets into the same buffer. READ
// CAPACITY(10) and (16) are understood, and the rotation commands of
// rotation_answers.h.
#pragma once

#include <cstdint>

#include "platform/sim/drive_model.h"

namespace qv::sim {

inline constexpr std::uint32_t kPassThroughHeaderBytes = 44;

// What the drive says to READ CAPACITY.
struct CapacityReport {
  std::uint64_t lastBlock = 0;  // (10) answers it capped at 0xFFFFFFFF
  std::uint32_t blockBytes = 512;
  // READ CAPACITY completes with CHECK CONDITION (a unit attention after a
  // reset) instead: no data, fixed-format sense in the sense area.
  bool checkCondition = false;
};

// Checks the request as a port driver would, then answers READ CAPACITY(10)
// or (16) from `report`, big-endian, at DataBufferOffset of `out` (header
// copied to `out` first when it is another area), and the rotation commands
// from `rotation`. Returns 0, or the error code the call fails with.
std::uint32_t AnswerPassThrough(const CapacityReport& report,
                                const RotationReport& rotation, const void* in,
                                std::uint32_t inSize, void* out,
                                std::uint32_t outSize,
                                std::uint32_t* bytesReturned);

}  // namespace qv::sim
