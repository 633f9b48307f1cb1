// A place's streaming rate against the media rate its own track length and
// period give: a read-ahead behind a slow host answers strided reads in a
// rhythm of its own, whose "tracks" stream at no such rate.
#pragma once

#include "probe/period_analysis.h"

namespace qv {

// The streaming read carries track switches, and the host's noise moves it
// by a few percent: faster than the media by more than this share, it is
// no rate of those tracks.
constexpr double kRateAboveMediaShare = 0.1;
// Where the host follows the strides, it streams at least this share of
// the media rate.
constexpr double kLeastMediaShare = 0.5;

// Track length (mean, in 512-byte sectors) x 512 x rpm / 60, in 10^6 bytes
// per second; 0 where the period does not fit.
double MediaMBps(const ProbePeriod& period);

// True when `mbps` (0: not read) cannot come from tracks of `period`;
// `hostFollows`: the host sends each strided read in time.
bool RateBeliesTrack(double mbps, const ProbePeriod& period, bool hostFollows);

}  // namespace qv
