// The simulated drive's side of the SCSI pass-through request: the 32-bit
// SCSI_PASS_THROUGH header (Length u16 @0, ScsiStatus @2, CdbLength @6,
// SenseInfoLength @7, DataIn @8, DataTransferLength u32 @12, TimeOutValue
// @16, DataBufferOffset u32 @20, SenseInfoOffset u32 @24, Cdb[16] @28) with
// its data and sense areas at offsets into the same buffer. READ
// CAPACITY(10) is understood, and the rotation commands of
// rotation_answers.h.
#pragma once

#include <cstdint>

#include "platform/sim/drive_model.h"

namespace qv::sim {

inline constexpr std::uint32_t kPassThroughHeaderBytes = 44;

// Checks the request as a port driver would, then answers READ CAPACITY(10)
// with `lastBlock` and a block length of 512, big-endian, at DataBufferOffset
// of `out` (header copied to `out` first when it is another area). Returns 0,
// or the error code the call fails with.
std::uint32_t AnswerPassThrough(std::uint32_t lastBlock,
                                const RotationReport& rotation, const void* in,
                                std::uint32_t inSize, void* out,
                                std::uint32_t outSize,
                                std::uint32_t* bytesReturned);

}  // namespace qv::sim
