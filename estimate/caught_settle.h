// Where along a track a seek's read starts to be caught. A host's jitter
// delays each command by its own amount, so the unit first caught moves
// with every read while a caught read's own time, set by its sector, does
// not: one search puts the drop anywhere within the jitter. Stepping down
// after each read caught and up after each that waited a turn, the reads
// settle round the unit caught half the time.
#pragma once

#include "estimate/caught_read.h"

namespace qv {

struct CaughtSettle {
  bool ok = false;
  double unit = 0;     // the unit caught half the time, between units
  double fromMs = 0;   // the time of a read caught at `from`, median of the caught
  double spreadUnits = 0;  // the standard error of `unit`
  int reads = 0;
};

// From `from` (a unit in [1, units - 1] whose read took `fromMs` and was
// caught), `reads` reads `step` units apart, none below `lowest` (at most
// `from`): a read waited where it took half a turn longer than the caught
// one's time carried along the track. Not ok when a read fails, the reads
// turn back only in their last half or never, they are caught below the
// unit they settle on by far more than half the time (the drop lies
// further down, the track's start included) or fewer than three reads were
// caught, the one at `from` counted.
CaughtSettle SettleCaughtUnit(const UnitTime& timeAt, int from, double fromMs,
                              int units, double periodMs, int step, int reads,
                              int lowest);

}  // namespace qv
