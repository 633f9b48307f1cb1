// Where a read-ahead answers the blocks after a read at once, the time
// before a read from the platter comes from reads behind a lead instead,
// which only the platter brings. They tell it only where they start to be
// caught past the block right after the lead's end: caught there already, a
// cache holds the blocks behind a read too; caught nowhere, the time is
// longer than the reads looked at. And a read near the drop that waited
// lasts one turn longer than one caught there: a turn other than the one
// the time is counted in puts every block of it elsewhere.
#pragma once

#include <vector>

#include "estimate/caught_read.h"

namespace qv {

// FirstCaughtUnit's answer for reads `u` units after a lead's end, in
// [2, most] where they tell the time before a read; 0 where they do not or
// a read failed.
int FirstCaughtBehind(const UnitTime& timeAt, int most, double periodMs);

struct BehindRead {
  int unit = 0;
  double ms = 0;
};

// The turn by which the reads within `near` units of `unit` (of `unitMs`
// each) that waited outlast those that were caught, each carried to
// `unit` along the track, from their medians; negative without both. A
// caught read ends with its sector whatever the host's turnaround: carried
// to one unit, the caught ones differ by how late the host saw each read
// and the one before end, which moves a seek by as much.
struct BehindTurn {
  double turnMs = -1;
  double noiseMs = 0;  // the standard deviation of one completion seen late
};
BehindTurn TurnBehind(const std::vector<BehindRead>& reads, int unit, double unitMs,
                      double periodMs, int near);

}  // namespace qv
