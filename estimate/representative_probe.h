// Which probe of a sweep stands for its zone when its reads are shown.
#pragma once

#include <vector>

#include "estimate/zone_sweep.h"

namespace qv {

// The stride (index into strides.stride) whose speed lies nearest the zone's
// central value `central`; without a central value (0), the successful one
// nearest the mean of the successful speeds; without any success, the first
// stride whose probe made the most reads (readCounts[i] reads at stride i),
// so that a failed zone still shows why it failed. -1 when no probe read
// anything. Ties go to the earlier stride.
int RepresentativeStride(const ZoneStrides& strides, double central,
                         const std::vector<int>& readCounts);

}  // namespace qv
