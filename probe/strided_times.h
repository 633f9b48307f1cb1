// A short strided probe that only times its reads, for the quick run: the
// same reads as the rotation probe, as many as asked for, and no analysis.
#pragma once

#include <cstdint>

#include "drive/drive_facts.h"
#include "platform/platform.h"

namespace qv {

// The timed loop of the strided probes: reads `reads` blocks of `blockBytes`
// at first, first + stride, ... and stores in interval[i] the counter ticks
// from the sample before read i (`previous` for read 0) to the one after it.
// Nothing happens between two samples but the read. False at the first read
// that fails, which ends the loop, and once the reads have overrun the
// probe's budget (probe_deadline.h).
bool TimeStridedReads(DeviceHandle device, void* buffer, std::int64_t first,
                      std::int64_t stride, std::uint32_t blockBytes, int reads,
                      std::int64_t previous, std::int64_t* interval);

// As TimeStridedReads, and also false, with *timed reads done, before a
// read that at the pace of the one before it would end past the counter
// reading `stop`: a caller with a budget of its own keeps within it.
bool TimeStridedReadsBefore(DeviceHandle device, void* buffer, std::int64_t first,
                            std::int64_t stride, std::uint32_t blockBytes,
                            int reads, std::int64_t previous, std::int64_t stop,
                            std::int64_t* interval, int* timed);

inline constexpr int kMostStridedReads = 4096;

// Reads `reads` (1..4096) sectors `step` sectors apart in ascending order (a
// negative step: the same span in descending order, from its last stride
// down) and puts each read's time in milliseconds into ms[0..reads-1]. On a
// drive with larger logical blocks each read is one block and the stride the
// whole number of blocks nearest to `step` sectors; *strideSectors gets the
// stride read, in sectors, signed as `step`. `position` moves as with the
// rotation probe: in the outer zone the reads start at it and it moves on by
// the span afterwards; in the inner zone it moves back by the span first.
// False when the drive cannot be opened, no buffer is to be had (the
// position then stays) or a read fails.
bool ProbeStridedTimes(const DriveFacts& drive, int step, int reads,
                       std::int64_t& position, bool outerZone, double* ms,
                       int* strideSectors);

}  // namespace qv
