#include "probe/head_paces.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Heads of one zone differ in track length by up to about a fifth.
constexpr double kWidestHeadRatio = 1.25;
// A head's pace holds at least this share of the reads (one head in eight).
constexpr double kLeastHeadShare = 0.08;
// A head's tracks are runs of at least this many reads on average.
constexpr double kShortestMeanRun = 3;
// Of its runs, this share at least begins after a slower read.
constexpr double kLeastCrossedShare = 0.8;
constexpr int kMostHeads = 8;

bool Near(double t, double level, double closeness) {
  return std::fabs(t - level) <= closeness;
}

bool NearAny(double t, const std::vector<double>& levels, double closeness) {
  return std::any_of(levels.begin(), levels.end(),
                     [&](double l) { return Near(t, l, closeness); });
}

// The densest window of 2 x closeness among the times not near a level yet
// and within a head's ratio of the mode: its mean, or 0.
double NextCandidate(const double* ms, int count, double mode,
                     const std::vector<double>& levels, double closeness) {
  std::vector<double> free;
  for (int i = 0; i < count; ++i) {
    if (ms[i] < mode / kWidestHeadRatio || ms[i] > mode * kWidestHeadRatio) continue;
    if (!NearAny(ms[i], levels, closeness)) free.push_back(ms[i]);
  }
  std::sort(free.begin(), free.end());
  std::size_t best = 0;
  std::size_t bestEnd = 0;
  std::size_t end = 0;
  for (std::size_t begin = 0; begin < free.size(); ++begin) {
    end = std::max(end, begin);
    while (end < free.size() && free[end] <= free[begin] + 2 * closeness) ++end;
    if (end - begin > bestEnd - best) {
      best = begin;
      bestEnd = end;
    }
  }
  if (bestEnd == best) return 0;
  double sum = 0;
  for (std::size_t i = best; i < bestEnd; ++i) sum += free[i];
  return sum / static_cast<double>(bestEnd - best);
}

// Whether the reads at `level` look like a head's tracks.
bool HoldsTracks(const double* ms, int count, double level, double mode,
                 const std::vector<double>& levels, double closeness) {
  double highest = std::max(mode, level);
  for (const double l : levels) highest = std::max(highest, l);
  int reads = 0;
  int runs = 0;
  int crossed = 0;
  for (int i = 0; i < count; ++i) {
    if (!Near(ms[i], level, closeness)) continue;
    ++reads;
    if (i > 0 && Near(ms[i - 1], level, closeness)) continue;
    ++runs;
    crossed += i > 0 && ms[i - 1] > highest + closeness;
  }
  return reads >= kLeastHeadShare * count && runs > 0 &&
         reads >= kShortestMeanRun * runs && crossed >= kLeastCrossedShare * runs;
}

}  // namespace

std::vector<double> OtherHeadPaces(const double* ms, int count, double mode,
                                   const std::vector<double>& known,
                                   double closeness) {
  std::vector<double> levels = known;
  std::vector<double> others;
  while (static_cast<int>(others.size()) < kMostHeads) {
    const double candidate = NextCandidate(ms, count, mode, levels, closeness);
    if (candidate <= 0 ||
        !HoldsTracks(ms, count, candidate, mode, levels, closeness)) {
      break;
    }
    levels.push_back(candidate);
    others.push_back(candidate);
  }
  return others;
}

}  // namespace qv
