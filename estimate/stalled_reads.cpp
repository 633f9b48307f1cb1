#include "estimate/stalled_reads.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv {

namespace {

// A stall lengthens a read by more than a read's jitter: a crossing's
// switch or a turn.
constexpr double kLeastStallMs = 0.25;
constexpr double kLeastStallShare = 0.05;
// A clean probe is slow at its crossings and a couple of reads the jitter
// lifts; stalls on one read in a few tens add far more. Where a read in five
// or so waits, the host path cannot follow the stride at all.
constexpr int kLeastExcessReads = 4;
constexpr double kLeastExcessShare = 0.1;
constexpr double kMostExcessShare = 0.15;
// Two runs on a host that stalls one read in tens disagree on a few reads
// in a hundred; a drive that repeats its timing, on none; where they
// disagree on one in four, two in a row wait too often for the faster of two
// to be the drive's own.
constexpr int kLeastStalledReads = 3;
constexpr double kLeastStalledShare = 0.01;
constexpr double kMostStalledShare = 0.25;

struct Common {
  double ms = 0;
  double margin = 0;
};

Common CommonTime(const double* ms, int count) {
  std::vector<double> all(ms, ms + count);
  std::nth_element(all.begin(), all.begin() + count / 2, all.end());
  const double median = all[count / 2];
  return {median, std::max(kLeastStallMs, kLeastStallShare * median)};
}

}  // namespace

int SlowReads(const double* ms, int count) {
  if (count < 1) return 0;
  const Common common = CommonTime(ms, count);
  return static_cast<int>(std::count_if(
      ms, ms + count, [&](double t) { return t > common.ms + common.margin; }));
}

bool SlowerThanItsTracks(int slowReads, int reads, std::int64_t stride,
                         int trackSectors) {
  if (trackSectors < 1 || reads < 1) return false;
  const double tracks =
      static_cast<double>(reads) * static_cast<double>(stride) / trackSectors;
  const double excess = slowReads - tracks;
  return excess >= std::max<double>(kLeastExcessReads, kLeastExcessShare * tracks) &&
         excess <= kMostExcessShare * reads;
}

int ReadsStalledInOneRun(const double* first, const double* second, int count) {
  if (count < 1) return 0;
  const Common common = CommonTime(first, count);
  int stalled = 0;
  for (int i = 0; i < count; ++i) {
    const double slower = std::max(first[i], second[i]);
    const double faster = std::min(first[i], second[i]);
    stalled += slower > common.ms + common.margin &&
               std::fabs(faster - common.ms) <= common.margin;
  }
  return stalled;
}

bool RunsShowStalls(int stalled, int reads) {
  return stalled >= kLeastStalledReads && stalled >= kLeastStalledShare * reads &&
         stalled <= kMostStalledShare * reads;
}

void KeepFaster(double* ms, const double* again, int count) {
  for (int i = 0; i < count; ++i) ms[i] = std::min(ms[i], again[i]);
}

UnitTime FastestOf(const UnitTime& timeAt, int times) {
  return [timeAt, times](int u) {
    double fastest = timeAt(u);
    for (int k = 1; k < times && fastest >= 0; ++k) {
      const double ms = timeAt(u);
      fastest = ms < 0 ? ms : std::min(fastest, ms);
    }
    return fastest;
  };
}

UnitTime AgainWhileSlow(const UnitTime& timeAt, double limitMs, int times) {
  return [timeAt, limitMs, times](int u) {
    double fastest = timeAt(u);
    for (int k = 1; k < times && fastest >= limitMs; ++k) {
      const double ms = timeAt(u);
      if (ms < 0) return ms;
      fastest = std::min(fastest, ms);
    }
    return fastest;
  };
}

}  // namespace qv
