// A place's streaming rate against the media rate its own track length and
// period give: a read-ahead behind a slow host answers strided reads in a
// rhythm of its own, whose "tracks" stream slower than the disk does. A
// rate below the media's proves nothing: a host path that follows every
// strided read may still carry a third of the media rate.
#pragma once

#include "probe/period_analysis.h"

namespace qv {

// The streaming read carries track switches, and the host's noise moves it
// by a few percent: faster than the media by more than this share, it is
// no rate of those tracks.
constexpr double kRateAboveMediaShare = 0.1;

// True when `mbps` (0: not read) cannot come from tracks of `period`.
bool RateBeliesTrack(double mbps, const ProbePeriod& period);

}  // namespace qv
