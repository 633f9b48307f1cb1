// The rotation probe: 4096 strided single-sector reads, timed one by one, and
// the spindle speed derived from the rhythm of their fast and slow reads.
#pragma once

#include <cstdint>

#include "drive/drive_facts.h"
#include "probe/run_lengths.h"

namespace qv {

inline constexpr int kRotationReads = 4096;

// A probe's read times, kept for analyses of their own.
struct KeptReadTimes {
  bool kept = false;  // true when every read succeeded
  int strideSectors = 0;  // the stride read, in 512-byte sectors
  ReadTimes times;
};

// Reads 4096 sectors `step` sectors apart, in ascending order, and returns the
// rotation speed in rpm (unrounded), or -1. On a drive whose logical blocks
// are larger than a sector, each read is one block and the stride is the
// whole number of blocks nearest to `step` sectors. `position` is the zone
// position in bytes and moves by one span of 4096 strides per call: in the outer
// zone the reads start at it and it moves towards the end of the disk; in the
// inner zone it first moves back by a span and the reads start there. The
// five outputs are -1 wherever the probe did not get to compute them.
// The read times go to *kept as well when it is not null; the timed loop is
// the same either way.
double ProbeRotation(const DriveFacts& drive, int step, double& acc,
                     std::int64_t& position, double& avgBurst,
                     double& avgSustained, double& maxBurst,
                     double& maxSustained, bool outerZone,
                     KeptReadTimes* kept = nullptr);

}  // namespace qv
