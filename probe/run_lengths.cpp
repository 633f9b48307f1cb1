/*
 * Turns a series of read times into a typical run length, an acceptance ratio, transfer rates and
 * a rotation speed. A first pass counts run lengths in a histogram whose smoothed peak becomes d;
 * a second measures how much of the series such runs make up, and a third sums their times and
 * distances. The passes must cut the reads into runs in the same way, the closing slow read
 * counted in, because d from the first selects the runs in the others.
 */
#include "probe/run_lengths.h"

namespace qv {

namespace {

constexpr int kHistogramSize = 1000;

bool IsSlow(double ms) { return ms > kSlowReadMs; }

// Runs of about the typical length: d - 1, d or d + 1 reads.
bool NearTypical(int length, int d) { return d - 2 < length && length < d + 2; }

void CountRunLengths(const ReadTimes& times, int (&histogram)[kHistogramSize]) {
  for (int& count : histogram) count = 0;
  int n = 0;
  for (int i = kFirstAnalysedRead; i < kAnalysisReads; ++i) {
    ++n;
    if (!IsSlow(times.ms[i])) continue;
    // The upper bound keeps the index inside the histogram. A run still open after the last read
    // is dropped.
    if (10 < n && n < kHistogramSize) ++histogram[n];
    n = 0;
  }
}

double AcceptanceRatio(const ReadTimes& times, int d) {
  int n = 0;
  int sum = 0;
  int first = -1;
  int last = -1;
  for (int i = kFirstAnalysedRead; i < kAnalysisReads; ++i) {
    ++n;
    if (!IsSlow(times.ms[i])) continue;
    if (NearTypical(n, d)) {
      sum += n;
      // i - n is the read just before the run: a run of 12 closed at read 111 gives 99, and with a
      // second one closed at 123 the ratio is 24 / (123 - 99) = 1.
      if (first == -1) first = i - n;
      last = i;
    }
    n = 0;
  }
  return last - first > 0 ? static_cast<double>(sum) / (last - first) : 0;
}

}  // namespace

int TypicalRunLength(const int (&histogram)[kHistogramSize]) {
  int best = 0;
  int d = 0;
  for (int c = 1; c <= kHistogramSize - 2; ++c) {
    // Integer halves drop small counts: a lone count of 1 gives (0 + 1 + 0) / 2 = 0 and leaves d
    // at 0.
    const int smoothed =
        (histogram[c - 1] / 2 + histogram[c] + histogram[c + 1] / 2) / 2;
    if (smoothed > best) {
      best = smoothed;
      d = c;
    }
  }
  return d;
}

bool AnalyseRuns(const ReadTimes& times, std::int64_t strideBytes,
                 RotationFigures& figures) {
  int histogram[kHistogramSize];
  CountRunLengths(times, histogram);
  const int d = TypicalRunLength(histogram);
  figures.typicalLength = d;
  if (d == 0) return false;
  figures.acc = AcceptanceRatio(times, d);

  const std::int64_t stride = strideBytes;
  double periodSum = 0;
  double fastTimeSum = 0;
  double runTimeSum = 0;
  std::int64_t fastDistanceSum = 0;
  std::int64_t runDistanceSum = 0;
  double maxBurst = 0;
  double maxSustained = 0;
  int k = 0;

  int n = 0;
  double runTime = 0;
  double lastFast = 0;
  for (int i = kFirstAnalysedRead; i < kAnalysisReads; ++i) {
    const double t = times.ms[i];
    ++n;
    if (!IsSlow(t)) {
      runTime = runTime + t;
      lastFast = t;
      continue;
    }
    const double total = runTime + t;
    if (n > 10 && NearTypical(n, d)) {
      const double fast = total - t;
      // The last fast read stands in for the slow one, so 11 fast reads of 0.7 ms make a period of
      // 7.7 + 0.7 = 8.4 ms.
      periodSum += fast + lastFast;
      fastTimeSum += fast;
      runTimeSum += total;
      const std::int64_t fastDistance = (n - 1) * stride;
      const std::int64_t runDistance = n * stride;
      fastDistanceSum += fastDistance;
      runDistanceSum += runDistance;
      const double burst = static_cast<double>(fastDistance) / (fast * 0.001);
      const double sustained =
          static_cast<double>(runDistance) / (total * 0.001);
      if (burst > maxBurst) maxBurst = burst;
      if (sustained > maxSustained) maxSustained = sustained;
      ++k;
    }
    n = 0;
    runTime = 0;
  }

  figures.accepted = k;
  if (k == 0) return true;
  figures.avgBurst =
      static_cast<double>(fastDistanceSum) / (fastTimeSum * 0.001);
  figures.avgSustained =
      static_cast<double>(runDistanceSum) / (runTimeSum * 0.001);
  figures.maxBurst = maxBurst;
  figures.maxSustained = maxSustained;
  figures.rpm = 60 / ((periodSum / k) * 0.001);
  return true;
}

}  // namespace qv
