// The rotational wait taken out of a read's time. After a read that leaves
// the heads at a known place, the read `u` units further along a track waits
// for its sector: the time grows by one unit's share of a turn per unit and
// drops by almost a whole turn at the unit that the drive just catches. The
// searches below find that drop by bisection, with the measured period.
#pragma once

#include <functional>

namespace qv {

// The time in milliseconds of the read `u` units along; negative: it failed.
using UnitTime = std::function<double(int u)>;

struct CaughtRead {
  bool ok = false;
  double ms = 0;  // the read's time without its rotational wait
  double readMs = 0;  // the caught read's own time
  int unit = 0;   // the first unit past the drop
  int reads = 0;
};

// Over one track of `units` (at least 2) units of periodMs / units each,
// from the track's first unit, down to `finest` units: the time falls once
// along it, or the first unit is the one caught.
CaughtRead FindCaughtRead(const UnitTime& timeAt, int units, double periodMs,
                          int finest);

// The least `u` in [1, most] whose read does not wait for a turn (it takes
// less than half a turn); most + 1 when none does, 0 when a read fails.
int FirstCaughtUnit(const UnitTime& timeAt, int most, double periodMs);

// The first caught unit found `repeats` times again by stepping from
// `from`, its mean with the highest and the lowest left out: the jitter of
// the reads moves it by a unit or so, and the mean falls between units where
// one search stays on one. 0 when a read fails.
double MeanFirstCaughtUnit(const UnitTime& timeAt, int from, int most,
                           double periodMs, int repeats);

// The time of a read timed twice, `again` negative when the second failed:
// the first, unless it took more than `stallMs` longer than the second,
// which a host's stall makes and no jitter does.
double UnstalledMs(double first, double again, double stallMs);

}  // namespace qv
