// The rotation probe: 4096 strided single-sector reads, timed one by one, and
// the spindle speed derived from the rhythm of their fast and slow reads.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

inline constexpr int kRotationReads = 4096;

// Reads 4096 sectors `step` sectors apart, in ascending order, and returns the
// rotation speed in rpm (unrounded), or -1. On a drive whose logical blocks
// are larger than a sector, each read is one block and the stride is the
// whole number of blocks nearest to `step` sectors. `position` is the zone
// position in bytes and moves by one span of 4096 strides per call: in the outer
// zone the reads start at it and it moves towards the end of the disk; in the
// inner zone it first moves back by a span and the reads start there. The
// five outputs are -1 wherever the probe did not get to compute them.
double ProbeRotation(int drive, int step, double& acc, std::int64_t& position,
                     double& avgBurst, double& avgSustained, double& maxBurst,
                     double& maxSustained, bool outerZone);

// ProbeRotation that also hands over the time of every read it made, in
// milliseconds (all 4096, or those before a failed read). They are copied
// after the last read, so the timed loop stays as it is; *readTimes is left
// empty when the drive cannot be opened.
double ProbeRotationKeepingTimes(int drive, int step, double& acc,
                                 std::int64_t& position, double& avgBurst,
                                 double& avgSustained, double& maxBurst,
                                 double& maxSustained, bool outerZone,
                                 std::vector<double>* readTimes);

}  // namespace qv
