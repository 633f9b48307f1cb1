// Host stalls: now and then a command starts late, by a fraction of a
// millisecond to a few, at random. A stall only ever lengthens a read, and
// seldom strikes the same read twice: the read that one of two runs of the
// same reads took at the common time and the other well above it was
// stalled, and the faster of two times of one read is, but for two stalls in
// a row, the drive's own.
#pragma once

#include <cstdint>

#include "estimate/caught_read.h"

namespace qv {

// The reads well above the common time of `count` reads: crossings, turns
// waited, stalls.
int SlowReads(const double* ms, int count);

// True when a probe of `reads` reads `stride` sectors apart has more slow
// reads than the tracks of `trackSectors` it crossed explain, yet not so
// many that waiting is its host path's rule rather than a stall's chance.
bool SlowerThanItsTracks(int slowReads, int reads, std::int64_t stride,
                         int trackSectors);

// The reads that one of two runs of a probe took at the common time and the
// other well above it.
int ReadsStalledInOneRun(const double* first, const double* second, int count);

// True when two runs stalled on enough reads to tell stalls from the jitter
// of a drive that repeats its timing, and on few enough that the faster of
// two is, as a rule, unstalled.
bool RunsShowStalls(int stalled, int reads);

// Keeps the faster of the two times of each read in `ms`.
void KeepFaster(double* ms, const double* again, int count);

// Times each unit `times` times and keeps the fastest; a failed read fails
// it.
UnitTime FastestOf(const UnitTime& timeAt, int times);

// Times each unit again, up to `times` in all, while it takes `limitMs` or
// more, and keeps the fastest: a read that came in time was no stall's.
UnitTime AgainWhileSlow(const UnitTime& timeAt, double limitMs, int times);

}  // namespace qv
