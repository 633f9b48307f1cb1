// A short strided probe that only times its reads, for the quick run: the
// same reads as the rotation probe, as many as asked for, and no analysis.
#pragma once

#include <cstdint>

namespace qv {

inline constexpr int kMostStridedReads = 4096;

// Reads `reads` (1..4096) sectors `step` sectors apart in ascending order and
// puts each read's time in milliseconds into ms[0..reads-1]. On a drive
// with larger logical blocks each read is one block and the stride the whole
// number of blocks nearest to `step` sectors; *strideSectors gets the stride
// read, in sectors. `position`
// moves as with the rotation probe: in the outer zone the reads start at it
// and it moves on by the span afterwards; in the inner zone it moves back by
// the span first. False when the drive cannot be opened, no buffer is to be
// had (the position then stays) or a read fails.
bool ProbeStridedTimes(int drive, int step, int reads, std::int64_t& position,
                       bool outerZone, double* ms, int* strideSectors);

}  // namespace qv
