// The revolution period of a zone from its probes' period analyses, and of
// the run from its two zones: probes whose rhythm does not fit are left out,
// the rest give a robust central value and its spread.
#pragma once

#include "probe/period_analysis.h"

namespace qv {

enum class ZoneRegime {
  kNone,         // no probe fitted
  kInTime,       // every command arrived before its sector
  kTurnWaiting,  // every read waited one or more turns
  kMixed,        // some strides the one, some the other
};

struct ZonePeriod {
  double rpm = 0;  // 0: no period
  int sectorsPerTrack = 0;
  int probesUsed = 0;
  int probesTried = 0;
  double spreadPercent = 0;  // range of the used probes' periods
  ZoneRegime regime = ZoneRegime::kNone;
  PeriodMisfit commonMisfit = PeriodMisfit::kNone;  // most frequent, unused ones
};

// Probes of `count` strides of one zone.
ZonePeriod CombineZone(const ProbePeriod* probes, int count);

enum class PeriodReason {
  kNone,
  kNoRhythm,       // no probe shows tracks: no rotation to time
  kTooFewProbes,   // too few probes fit in either zone
  kZonesDisagree,  // both zones give a period, and not the same
};

struct RunPeriod {
  double rpm = 0;  // one decimal; 0 with a reason
  PeriodReason reason = PeriodReason::kNone;
  ZonePeriod outer;
  ZonePeriod inner;
};

RunPeriod CombineRun(const ZonePeriod& outer, const ZonePeriod& inner);

// Scales every speed of `period` from counter time to reference time, as the
// report's clock correction c (reference over counter time) does.
void CorrectPeriod(double c, RunPeriod& period);

// Each value's words: "in-time", ... or null for none; the log's Japanese.
EnumText TextOf(ZoneRegime regime);
// Plain words, or null for none; the log's Japanese.
EnumText TextOf(PeriodReason reason);

}  // namespace qv
