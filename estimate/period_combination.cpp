#include "estimate/period_combination.h"

#include <algorithm>
#include <cmath>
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
  int tally[6] = {};
  for (int i = 0; i < count; ++i) {
    if (!probes[i].fits()) ++tally[static_cast<int>(probes[i].misfit)];
  }
  const int* most = std::max_element(tally + 1, tally + 6);
  return *most == 0 ? PeriodMisfit::kNone
                    : static_cast<PeriodMisfit>(most - tally);
}

bool ShowsNoTracks(const ZonePeriod& zone) {
  return zone.commonMisfit == PeriodMisfit::kNoCrossings ||
         zone.commonMisfit == PeriodMisfit::kNoRhythm;
}

}  // namespace

ZonePeriod CombineZone(const ProbePeriod* probes, int count) {
  ZonePeriod zone;
  zone.probesTried = count;
  zone.commonMisfit = MostFrequentMisfit(probes, count);
  std::vector<double> periods;
  for (int i = 0; i < count; ++i) {
    if (probes[i].fits()) periods.push_back(probes[i].periodMs);
  }
  if (periods.empty()) return zone;
  const double median = Median(periods);

  std::vector<double> kept;
  double nearest = -1;
  bool inTime = false;
  bool waiting = false;
  for (int i = 0; i < count; ++i) {
    const ProbePeriod& p = probes[i];
    if (!p.fits() || std::fabs(p.periodMs / median - 1) > kKeepWithin) continue;
    kept.push_back(p.periodMs);
    (p.turnsWaited == 0 ? inTime : waiting) = true;
    if (nearest < 0 || std::fabs(p.periodMs - median) < nearest) {
      nearest = std::fabs(p.periodMs - median);
      zone.sectorsPerTrack = p.sectorsPerTrack;
    }
  }
  // A zone of a single stride has but one probe to go by; where most probes
  // of a sweep miss the rhythm, the few that seem to fit are no better.
  const int needed = std::max(std::min(kFewestProbes, count),
                              (count + kLeastShareOfProbes - 1) / kLeastShareOfProbes);
  if (static_cast<int>(kept.size()) < needed) {
    zone.sectorsPerTrack = 0;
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

RunPeriod CombineRun(const ZonePeriod& outer, const ZonePeriod& inner) {
  RunPeriod run;
  run.outer = outer;
  run.inner = inner;
  double rpm = 0;
  if (outer.rpm > 0 && inner.rpm > 0) {
    const double mean = (outer.rpm + inner.rpm) / 2;
    if (std::fabs(outer.rpm - inner.rpm) / mean > kZonesAgreeWithin) {
      run.reason = PeriodReason::kZonesDisagree;
      return run;
    }
    rpm = (outer.rpm * outer.probesUsed + inner.rpm * inner.probesUsed) /
          (outer.probesUsed + inner.probesUsed);
  } else if (outer.rpm > 0 || inner.rpm > 0) {
    rpm = outer.rpm > 0 ? outer.rpm : inner.rpm;
  } else {
    run.reason = ShowsNoTracks(outer) && ShowsNoTracks(inner)
                     ? PeriodReason::kNoRhythm
                     : PeriodReason::kTooFewProbes;
    return run;
  }
  run.rpm = std::round(rpm * 10) / 10;
  return run;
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
  }
  return {nullptr, ""};
}

}  // namespace qv
