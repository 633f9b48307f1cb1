/*
 * Measures one zone by running the rotation probe once per stride and reducing the per-stride
 * results to one speed and a summary. The zone rate picks the strides, each probe fills the same
 * index in several parallel arrays, and the statistics then run over those arrays. When the caller
 * passes a ZoneStrides, the sweep also records each stride's results and period analysis, and at
 * the end the read times of one representative probe.
 */
#include "estimate/zone_sweep.h"

#include <utility>
#include <vector>

#include "drive/physical_drive.h"
#include "estimate/estimation_context.h"
#include "estimate/representative_probe.h"
#include "estimate/rounding.h"
#include "estimate/statistics.h"
#include "probe/probe_deadline.h"
#include "probe/rotation_probe.h"

namespace qv {

namespace {

// Must not exceed the 30 entries of ZoneStrides::stride, which SweepZone fills at the same index
// as its own arrays.
constexpr int kMaxStrides = 30;
// One unit in the last place below the doubles nearest 0.6828125 and
// 1.02421875; at 320 MB/s this makes the lowest stride 218, not 219.
constexpr double kLowStrideFactor = 0.68281249999999993;
constexpr double kHighStrideFactor = 1.0242187499999997;
constexpr double kMega = 0.000001;

// Per-stride results; entry i belongs to the i-th stride of the sweep.
struct StrideResults {
  double speed[kMaxStrides];
  double acc[kMaxStrides];
  double avgBurst[kMaxStrides];
  double avgSustained[kMaxStrides];
  double maxBurst[kMaxStrides];
  double maxSustained[kMaxStrides];
};

// A whole of zero or less gives 0, so a sweep without a usable burst rate never divides by zero.
double RatioOrZero(double part, double whole) {
  return whole > 0 ? part / whole : 0;
}

// Keeps the read times of the probe that stands for the zone.
void KeepRhythm(ZoneStrides& strides, double central,
                std::vector<std::vector<double>>& readTimes) {
  std::vector<int> readCounts;
  for (const std::vector<double>& times : readTimes) {
    readCounts.push_back(static_cast<int>(times.size()));
  }
  // The counts line up with the strides by index, so the choice can be used directly as an index
  // into readTimes. A negative choice leaves the rhythm empty.
  const int chosen = RepresentativeStride(strides, central, readCounts);
  strides.rhythm.strideIndex = chosen;
  strides.rhythm.readMs.clear();
  if (chosen >= 0) strides.rhythm.readMs = std::move(readTimes[chosen]);
}

// The period analysis of a probe's analysed reads (those after the first
// 100, as in the run-length analysis) at the stride it read, or an empty one
// when a read failed.
ProbePeriod PeriodOfKept(const KeptReadTimes& kept) {
  if (!kept.kept) return ProbePeriod{};
  return AnalyseProbePeriod(kept.times.ms + kFirstAnalysedRead,
                            kAnalysisReads - kFirstAnalysedRead,
                            kept.strideSectors);
}

}  // namespace

StrideRange StrideRangeFor(std::int32_t zoneRate) {
  int lo = Nearest(zoneRate * kLowStrideFactor);
  int hi = Nearest(zoneRate * kHighStrideFactor);
  // Trimming both ends keeps the range centred. A rate of 100 gives 68 to 102, 34 wide, and two
  // rounds bring it to 70 to 100. An odd width ends at 29.
  while (hi - lo > kMaxStrides) {
    ++lo;
    --hi;
  }
  // Very low rates round both ends to the same stride: a rate of 1 gives 1 and 1, widened here to
  // [1, 2).
  if (hi <= lo) hi = lo + 1;
  return {lo, hi};
}

std::int32_t SweepZone(EstimationContext& context, const DriveFacts& drive,
                       std::int32_t zoneRate, bool outerZone,
                       ZoneSummary& summary, ZoneStrides* strides) {
  // Cleared first because of the early returns: after a drive too slow to measure, only trials and
  // successes have been filled in, and the other fields keep their defaults.
  summary = ZoneSummary{};
  std::int64_t position =
      outerZone
          ? 0
          : static_cast<std::int64_t>(CapacityAt(drive).sectors * kSectorBytes);
  const StrideRange range = StrideRangeFor(zoneRate);
  const int n = range.hi - range.lo;

  // Only the first n entries are used, which is why each statistic below is passed n.
  StrideResults r;
  KeptReadTimes kept;
  // Only a recording sweep keeps every probe's read times, for its picture.
  std::vector<std::vector<double>> readTimes(strides != nullptr ? n : 0);
  for (int s = range.lo; s < range.hi; ++s) {
    const int i = s - range.lo;
    AppendLogNotify(context, "%3d/%3d回目： ", i + 1, n);
    double acc = -1;
    ++summary.trials;
    const double speed = ProbeRotation(
        drive, s, acc, position, r.avgBurst[i], r.avgSustained[i],
        r.maxBurst[i], r.maxSustained[i], outerZone,
        strides != nullptr ? &kept : nullptr);
    r.speed[i] = speed;
    r.acc[i] = acc;
    if (strides != nullptr) {
      // A probe whose reads were not kept leaves its entry empty, so KeepRhythm counts 0 reads for
      // it.
      if (kept.kept) {
        readTimes[i].assign(kept.times.ms, kept.times.ms + kAnalysisReads);
      }
      strides->stride[i] = {s,           speed,         acc,
                            r.avgBurst[i], r.avgSustained[i], r.maxBurst[i],
                            r.maxSustained[i], PeriodOfKept(kept)};
      // Updated with every stride, so a sweep that ends early still leaves a count that matches
      // the entries written.
      strides->count = i + 1;
    }
    if (speed > 0) {
      AppendLogNotify(context,
                      "%5d rpm  (step=%3d, acc=%.2f, burst=%5.1f(%5.1f), "
                      "sustained=%5.1f(%5.1f))\r\n",
                      Nearest(speed), s, acc, r.avgBurst[i] * kMega,
                      r.maxBurst[i] * kMega, r.avgSustained[i] * kMega,
                      r.maxSustained[i] * kMega);
      ++summary.successes;
    } else {
      AppendLogNotify(context, "失敗  (step=%3d)\r\n", s);
      // A drive too slow to measure ends the sweep and the run.
      if (LastSlowDrive().reads > 0) return 0;
    }
  }

  // Runs before the check for a zero mean, so a sweep that fails there still has its rhythm set.
  // The chosen read times are moved out, so readTimes must not be used after this.
  if (strides != nullptr) KeepRhythm(*strides, CentralOf(r.speed, n), readTimes);

  summary.meanAcc = MeanOf(r.acc, n);
  summary.rpmVariation = VariationOf(r.speed, n);
  const int mean = Nearest(MeanOf(r.speed, n));
  AppendLogNotify(context, "単純平均   ： %5d rpm\r\n", mean);
  if (mean == 0) return 0;
  AppendLogNotify(context, "acc加重平均： %5d rpm\r\n",
                  Nearest(WeightedMeanOf(r.speed, n, r.acc)));
  // This is the speed returned for the zone. The plain mean only decides whether the sweep failed,
  // and the weighted mean is only logged.
  const int central = Nearest(CentralOf(r.speed, n));
  AppendLogNotify(context, "たぶん中央 ： %5d rpm\r\n", central);

  const char* label = outerZone ? "max." : "min.";
  const double extremeBurst = Tenths(outerZone ? MaxOf(r.avgBurst, n)
                                               : MinOf(r.avgBurst, n));
  const double extremeSustained = Tenths(outerZone ? MaxOf(r.avgSustained, n)
                                                   : MinOf(r.avgSustained, n));
  const double typicalBurst = Tenths(CentralOf(r.avgBurst, n));
  const double typicalSustained = Tenths(CentralOf(r.avgSustained, n));
  // Both ratios are taken from the rounded rates, so they agree with the figures logged beside
  // them: 80.0 sustained over 100.0 burst gives 0.8, logged and stored as 80 percent.
  const double typicalRatio = RatioOrZero(typicalSustained, typicalBurst);
  const double extremeRatio = RatioOrZero(extremeSustained, extremeBurst);
  AppendLogNotify(context,
                  "burst      ： %5.1f (typ.) / %5.1f (%s)\r\n"
                  "sustained  ： %5.1f (typ.) / %5.1f (%s)\r\n"
                  "ratio      ： %5.1f %%      / %5.1f %%\r\n",
                  typicalBurst, extremeBurst, label, typicalSustained,
                  extremeSustained, label, typicalRatio * 100,
                  extremeRatio * 100);

  summary.typicalBurst = typicalBurst;
  summary.extremeBurst = extremeBurst;
  summary.typicalSustained = typicalSustained;
  summary.extremeSustained = extremeSustained;
  summary.typicalRatio = typicalRatio * 100;
  summary.extremeRatio = extremeRatio * 100;
  return central;
}

}  // namespace qv
