#include "estimate/period_combination.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qv {

namespace {

// A probe whose period lies further than this from the zone's median is a
// misfit too (a wrong track length, a stray rhythm).
constexpr double kKeepWithin = 0.002;
constexpr int kFewestProbes = 2;
// At least one probe in this many must fit.
constexpr int kLeastShareOfProbes = 3;
// Two zones of one spindle agree far better than this.
constexpr double kZonesAgreeWithin = 0.005;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

PeriodMisfit MostFrequentMisfit(const ProbePeriod* probes, int count) {
  constexpr int kKinds = static_cast<int>(PeriodMisfit::kRateBelies) + 1;
  int tally[kKinds] = {};
  for (int i = 0; i < count; ++i) {
    if (!probes[i].fits()) ++tally[static_cast<int>(probes[i].misfit)];
  }
  const int* most = std::max_element(tally + 1, tally + kKinds);
  return *most == 0 ? PeriodMisfit::kNone
                    : static_cast<PeriodMisfit>(most - tally);
}

bool ShowsNoTracks(const ZonePeriod& zone) {
  return zone.commonMisfit == PeriodMisfit::kNoCrossings ||
         zone.commonMisfit == PeriodMisfit::kNoRhythm;
}

double Span(const std::vector<double>& values) {
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  return *high / *low - 1;
}

// The number of turns probe `p` waited if the zone's period is `period`, or
// -1 when no number gives it.
int TurnsFor(const ProbePeriod& p, double period) {
  int best = -1;
  double nearest = kKeepWithin;
  for (int k = 0; k <= kMostTurnsWaited; ++k) {
    const double t = PeriodWithTurns(p, k);
    if (t > 0 && std::fabs(t / period - 1) <= nearest) {
      nearest = std::fabs(t / period - 1);
      best = k;
    }
  }
  return best;
}

// The period that the most probes give with some number of waited turns:
// a probe alone cannot tell k turns from k + 1 when its stride is a small
// share of the track, but the wrong count gives each stride another period.
// Ties go to the fewer turns.
double CommonPeriod(const ProbePeriod* probes, int count) {
  double best = 0;
  int bestSupport = 0;
  int bestTurns = 0;
  for (int k = 0; k <= kMostTurnsWaited; ++k) {
    for (int i = 0; i < count; ++i) {
      const double period = PeriodWithTurns(probes[i], k);
      if (period <= 0) continue;
      int support = 0;
      int turns = 0;
      for (int j = 0; j < count; ++j) {
        const int t = TurnsFor(probes[j], period);
        if (t < 0) continue;
        ++support;
        turns += t;
      }
      if (support > bestSupport || (support == bestSupport && turns < bestTurns)) {
        best = period;
        bestSupport = support;
        bestTurns = turns;
      }
    }
  }
  return best;
}

// Strides this far apart make a check across strides.
constexpr double kLeastStrideSpan = 0.03;
// The turn count passes when one period takes in this share of the fitting
// probes.
constexpr double kMostlyConsistent = 0.9;

// The spread of the probes' periods when each waited `shift` turns more
// than TurnsFor(period) says; 0 when some count is impossible.
double SpreadWithShift(const ProbePeriod* probes, int count, double period,
                       int shift) {
  std::vector<double> periods;
  for (int i = 0; i < count; ++i) {
    const int turns = TurnsFor(probes[i], period);
    if (turns < 0) continue;
    const double t = PeriodWithTurns(probes[i], turns + shift);
    if (turns + shift < 0 || t <= 0) return 0;
    periods.push_back(t);
  }
  return periods.size() < 2 ? 0 : Span(periods);
}

constexpr double kTurnsStandOut = 3;

bool TurnsStandOut(const ProbePeriod* probes, int count, double period) {
  const double own = SpreadWithShift(probes, count, period, 0);
  for (const int shift : {-1, 1}) {
    const double other = SpreadWithShift(probes, count, period, shift);
    if (other > 0 && other < kTurnsStandOut * own + kKeepWithin / 2) return false;
  }
  return true;
}

bool TurnsAmbiguous(const ProbePeriod* probes, int count, double period) {
  for (int i = 0; i < count; ++i) {
    const int turns = TurnsFor(probes[i], period);
    if (turns < 1) continue;
    for (int k = 1; k <= kMostTurnsWaited; ++k) {
      if (k != turns && PeriodWithTurns(probes[i], k) > 0) return true;
    }
  }
  return false;
}

void ReadsShow(const ProbePeriod* probes, int count, ZonePeriod& zone) {
  std::int64_t fast = 0;
  std::int64_t reads = 0;
  for (int i = 0; i < count; ++i) {
    if (probes[i].count == 0) continue;
    fast += probes[i].fastReads;
    reads += probes[i].count;
    if (zone.fastestMs == 0 || probes[i].fastestMs < zone.fastestMs) {
      zone.fastestMs = probes[i].fastestMs;
    }
  }
  zone.fastShare = reads > 0 ? static_cast<double>(fast) / reads : 0;
}

}  // namespace

ZonePeriod CombineZone(const ProbePeriod* probes, int count) {
  ZonePeriod zone;
  zone.probesTried = count;
  zone.commonMisfit = MostFrequentMisfit(probes, count);
  ReadsShow(probes, count, zone);
  const double common = CommonPeriod(probes, count);
  if (common <= 0) return zone;

  std::vector<double> kept;
  std::vector<double> steps;
  std::vector<double> tracks;
  std::vector<double> readsPerTrack;
  double nearest = -1;
  bool inTime = false;
  bool waiting = false;
  for (int i = 0; i < count; ++i) {
    const ProbePeriod& p = probes[i];
    const int turns = TurnsFor(p, common);
    if (turns < 0) continue;
    const double period = PeriodWithTurns(p, turns);
    kept.push_back(period);
    steps.push_back(std::abs(p.step));
    tracks.push_back(p.sectorsPerTrack);
    readsPerTrack.push_back(static_cast<double>(p.sectorsPerTrack) / std::abs(p.step));
    (turns == 0 ? inTime : waiting) = true;
    zone.descending = zone.descending || p.step < 0;
    if (nearest < 0 || std::fabs(period - common) < nearest) {
      nearest = std::fabs(period - common);
      zone.sectorsPerTrack = p.sectorsPerTrack;
      zone.passageMs = period * std::abs(p.step) / p.sectorsPerTrack;
    }
  }
  // A zone of a single stride has but one probe to go by; where most probes
  // of a sweep miss the rhythm, the few that seem to fit are no better.
  const int needed = std::max(std::min(kFewestProbes, count),
                              (count + kLeastShareOfProbes - 1) / kLeastShareOfProbes);
  if (static_cast<int>(kept.size()) < needed) {
    zone.sectorsPerTrack = 0;
    zone.passageMs = 0;
    return zone;
  }
  std::sort(steps.begin(), steps.end());
  zone.strides = static_cast<int>(
      std::unique(steps.begin(), steps.end()) - steps.begin());
  const bool apart = Span(std::vector<double>(steps.begin(), steps.begin() + zone.strides)) >=
                     kLeastStrideSpan;
  int fitting = 0;
  for (int i = 0; i < count; ++i) fitting += probes[i].fits();
  zone.tracksChecked = apart;
  zone.turnsChecked = apart && kept.size() >= kMostlyConsistent * fitting;
  // Across strides the wrong count of turns spreads the periods, the less
  // the more turns were waited: the count found must gather them clearly
  // tighter than one turn more or less would.
  if (waiting && !TurnsStandOut(probes, count, common)) {
    zone.turnsUnresolved = true;
    zone.sectorsPerTrack = 0;
    zone.passageMs = 0;
    return zone;
  }
  // Reads that waited turns at a single stride (or strides too alike) leave
  // k turns and k + 1 both possible.
  if (!apart && TurnsAmbiguous(probes, count, common)) {
    zone.turnsUnresolved = true;
    zone.sectorsPerTrack = 0;
    zone.passageMs = 0;
    return zone;
  }
  // A track holds the same sectors whatever the stride; a stall at a fixed
  // time lands the same reads apart, so its "track" grows with the stride.
  if (apart && Span(tracks) > Span(readsPerTrack)) {
    zone.stall = true;
    zone.sectorsPerTrack = 0;
    zone.passageMs = 0;
    return zone;
  }
  const double central = Median(kept);
  const auto [low, high] = std::minmax_element(kept.begin(), kept.end());
  zone.rpm = 60000 / central;
  zone.probesUsed = static_cast<int>(kept.size());
  zone.spreadPercent = (*high - *low) / central * 100;
  zone.regime = inTime && waiting ? ZoneRegime::kMixed
                : inTime          ? ZoneRegime::kInTime
                                  : ZoneRegime::kTurnWaiting;
  return zone;
}

namespace {

// A zone whose probes fit this much more often than the other's carries the
// run when the two disagree.
constexpr double kClearlyBetter = 2;
constexpr double kWellFitting = 2.0 / 3;

double FittingShare(const ZonePeriod& zone) {
  return zone.probesTried > 0 ? static_cast<double>(zone.probesUsed) / zone.probesTried
                              : 0;
}

// High: both zones agree, most probes fit, the spread is small, and the
// checks across strides were made in a zone and passed everywhere. Medium: a clear period with
// checks passed. Low: a period with little behind it.
void JudgeConfidence(RunPeriod& run) {
  int used = 0;
  int tried = 0;
  int strides = 0;
  double spread = 0;
  for (const ZonePeriod* zone : {&run.outer, &run.inner}) {
    tried += zone->probesTried;
    if (zone->rpm <= 0) continue;
    used += zone->probesUsed;
    strides = std::max(strides, zone->strides);
    spread = std::max(spread, zone->spreadPercent);
    // Strides too alike make no check across strides.
    run.checksMade += 2 * zone->tracksChecked;
    run.checksPassed += zone->tracksChecked + zone->turnsChecked;
  }
  const bool both = run.outer.rpm > 0 && run.inner.rpm > 0;
  if (both) {
    ++run.checksMade;
    run.checksPassed += !run.zonesDiffer;
  }
  const bool allPassed = run.checksPassed == run.checksMade;
  const double share = tried > 0 ? static_cast<double>(used) / tried : 0;
  if (both && allPassed && run.checksMade >= 3 && share >= kWellFitting &&
      spread <= 0.2 && strides >= 3) {
    run.confidence = Confidence::kHigh;
  } else if (run.checksPassed >= 2 && share >= 0.5 && spread <= 0.5 && strides >= 2) {
    run.confidence = Confidence::kMedium;
  } else {
    run.confidence = Confidence::kLow;
  }
}

}  // namespace

RunPeriod CombineRun(const ZonePeriod& outer, const ZonePeriod& inner) {
  RunPeriod run;
  run.outer = outer;
  run.inner = inner;
  double rpm = 0;
  if (outer.rpm > 0 && inner.rpm > 0) {
    const double mean = (outer.rpm + inner.rpm) / 2;
    if (std::fabs(outer.rpm - inner.rpm) / mean > kZonesAgreeWithin) {
      // Weighed by the probes that fit, not vetoed by a few stray ones.
      const double o = FittingShare(outer);
      const double i = FittingShare(inner);
      run.zonesDiffer = true;
      if (std::max(o, i) >= kWellFitting && std::max(o, i) >= kClearlyBetter * std::min(o, i)) {
        rpm = o > i ? outer.rpm : inner.rpm;
      } else {
        run.reason = PeriodReason::kZonesDisagree;
        return run;
      }
    } else {
      rpm = (outer.rpm * outer.probesUsed + inner.rpm * inner.probesUsed) /
            (outer.probesUsed + inner.probesUsed);
    }
  } else if (outer.rpm > 0 || inner.rpm > 0) {
    // A zone alone carries the run only when its strides were checked
    // against each other: one stride cannot tell a track from a rhythm of
    // the host's or a cache's.
    const ZonePeriod& zone = outer.rpm > 0 ? outer : inner;
    if (!zone.tracksChecked) {
      run.reason = PeriodReason::kTooFewProbes;
      return run;
    }
    rpm = zone.rpm;
  } else {
    run.reason = outer.stall || inner.stall ? PeriodReason::kStall
                 : outer.turnsUnresolved || inner.turnsUnresolved
                     ? PeriodReason::kTurnsUnresolved
                 : ShowsNoTracks(outer) && ShowsNoTracks(inner)
                     ? PeriodReason::kNoRhythm
                     : PeriodReason::kTooFewProbes;
    return run;
  }
  run.rpm = std::round(rpm * 10) / 10;
  JudgeConfidence(run);
  return run;
}

bool WantsMoreEvidence(const RunPeriod& period) {
  return period.rpm <= 0 || period.confidence <= Confidence::kLow;
}

RunPeriod WeighAddedPeriod(const RunPeriod& own, const RunPeriod& added, bool* theirs) {
  *theirs = added.rpm > 0 && (own.rpm <= 0 || added.confidence > own.confidence);
  if (!*theirs) return own;
  RunPeriod chosen = added;
  const bool against =
      own.reason == PeriodReason::kStall || own.reason == PeriodReason::kZonesDisagree ||
      (own.rpm > 0 && std::fabs(own.rpm / added.rpm - 1) > 0.01);
  if (against) chosen.confidence = std::min(chosen.confidence, Confidence::kMedium);
  return chosen;
}

void CorrectPeriod(double c, RunPeriod& period) {
  period.rpm = std::round(period.rpm / c * 10) / 10;
  period.outer.rpm /= c;
  period.inner.rpm /= c;
}

EnumText TextOf(ZoneRegime regime) {
  switch (regime) {
    case ZoneRegime::kNone: return {nullptr, ""};
    case ZoneRegime::kInTime: return {"in-time", "読みが間に合う"};
    case ZoneRegime::kTurnWaiting: return {"turn-waiting", "毎回1周待ち"};
    case ZoneRegime::kMixed: return {"mixed", "間に合う/1周待ちが混在"};
  }
  return {nullptr, ""};
}

EnumText TextOf(PeriodReason reason) {
  switch (reason) {
    case PeriodReason::kNone: return {nullptr, ""};
    case PeriodReason::kNoRhythm:
      return {"no rhythm of tracks in the read times",
              "読み出し時間にトラックの周期が見えません"};
    case PeriodReason::kTooFewProbes:
      return {"too few probes fit in either zone", "周期の合う測定が足りません"};
    case PeriodReason::kZonesDisagree:
      return {"the zones disagree", "外周と内周の周期が合いません"};
    case PeriodReason::kStall:
      return {"slow reads keep their spacing in time whatever the stride",
              "遅い読み出しが回転ではなく一定の時間おきに現れます"};
    case PeriodReason::kTurnsUnresolved:
      return {"reads waited turns at strides too alike to count them",
              "読み出しが毎回何周か待っていて、似た stride だけでは何周か決まりません"};
  }
  return {nullptr, ""};
}

EnumText TextOf(Confidence confidence) {
  switch (confidence) {
    case Confidence::kNone: return {nullptr, ""};
    case Confidence::kLow: return {"low", "低い"};
    case Confidence::kMedium: return {"medium", "中程度"};
    case Confidence::kHigh: return {"high", "高い"};
  }
  return {nullptr, ""};
}

}  // namespace qv
