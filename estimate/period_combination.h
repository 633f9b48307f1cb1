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
  int strides = 0;  // different strides among the used probes
  // The checks across strides, both false where the strides were too alike
  // to make them: the track length stayed put in sectors while the strides
  // changed (a stall at a fixed time would scale it with the stride), and
  // one number of waited turns per probe gave nearly all fitting probes one
  // period.
  bool tracksChecked = false;
  bool turnsChecked = false;
  // The slow reads kept the same spacing in time whatever the stride: a
  // stall of the host, not a revolution.
  bool stall = false;
  // The reads waited whole turns, and strides too alike to tell how many.
  bool turnsUnresolved = false;
  // What the reads show of the drive, over all probes tried: the share of
  // reads a cache answered, the shortest read, and at the period found the
  // time one stride's passage takes.
  double fastShare = 0;
  double fastestMs = 0;
  double passageMs = 0;
};

// Probes of `count` strides of one zone.
ZonePeriod CombineZone(const ProbePeriod* probes, int count);

enum class PeriodReason {
  kNone,
  kNoRhythm,       // no probe shows tracks: no rotation to time
  kTooFewProbes,   // too few probes fit in either zone
  kZonesDisagree,  // both zones give a period, and not the same
  kStall,          // the slow reads keep their spacing in time: a host stall
  kTurnsUnresolved,  // reads waited turns, and no other stride told how many
};

enum class Confidence { kNone, kLow, kMedium, kHigh };

struct RunPeriod {
  double rpm = 0;  // one decimal; 0 with a reason
  PeriodReason reason = PeriodReason::kNone;
  ZonePeriod outer;
  ZonePeriod inner;
  // Both zones gave a period and they differ; the run went by the zone whose
  // probes fitted far better.
  bool zonesDiffer = false;
  Confidence confidence = Confidence::kNone;
  int checksPassed = 0;
  int checksMade = 0;
};

RunPeriod CombineRun(const ZonePeriod& outer, const ZonePeriod& inner);

// None, or one too weak to vouch for anything: probes of another kind may
// find a better one.
bool WantsMoreEvidence(const RunPeriod& period);

// The period to go by, from the run's own probes' `own` and that of probes
// added after them: theirs where `own` has none or a weaker one, and then no
// surer than medium where `own` saw a rhythm or a stall against it. Sets
// *theirs to whether the result is theirs.
RunPeriod WeighAddedPeriod(const RunPeriod& own, const RunPeriod& added, bool* theirs);

// Scales every speed of `period` from counter time to reference time, as the
// report's clock correction c (reference over counter time) does.
void CorrectPeriod(double c, RunPeriod& period);

// Each value's words: "in-time", ... or null for none; the log's Japanese.
EnumText TextOf(ZoneRegime regime);
// Plain words, or null for none; the log's Japanese.
EnumText TextOf(PeriodReason reason);
// "high", "medium", "low" or null for none; the block's Japanese.
EnumText TextOf(Confidence confidence);

}  // namespace qv
