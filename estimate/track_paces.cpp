#include "estimate/track_paces.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "probe/upper_median.h"

namespace qv {

namespace {

// Fewer reads than this in a run tell its pace too loosely; fewer runs than
// this cannot show two heads alternating twice over.
constexpr int kLeastRunReads = 4;
constexpr int kLeastRuns = 6;
// Two runs' paces are told apart at this many standard errors of their
// difference.
constexpr double kSigmas = 3;

// The reads of each track in turn: every read that stands apart begins
// the next track.
std::vector<std::vector<double>> Runs(const double* ms, int count, int skip,
                                      double modalMs, double marginMs) {
  std::vector<std::vector<double>> runs(1);
  for (int j = skip; j < count; ++j) {
    if (std::fabs(ms[j] - modalMs) <= marginMs) {
      runs.back().push_back(ms[j]);
    } else {
      runs.emplace_back();
    }
  }
  return runs;
}

}  // namespace

std::vector<double> PacesByTrack(const double* ms, int count, int skip, double modalMs,
                                 double marginMs) {
  std::vector<double> paces;
  for (const std::vector<double>& r : Runs(ms, count, skip, modalMs, marginMs)) {
    double sum = 0;
    for (const double x : r) sum += x;
    paces.push_back(static_cast<int>(r.size()) < kLeastRunReads
                        ? -1
                        : sum / static_cast<double>(r.size()));
  }
  return paces;
}

TrackPaces JudgeTrackPaces(const double* ms, int count, int skip, double modalMs,
                           double marginMs, double sectorMs, double* errorMs) {
  std::vector<std::vector<double>> runs = Runs(ms, count, skip, modalMs, marginMs);
  std::erase_if(runs, [](const std::vector<double>& r) {
    return static_cast<int>(r.size()) < kLeastRunReads;
  });
  if (static_cast<int>(runs.size()) < kLeastRuns || sectorMs <= 0) {
    return TrackPaces::kUnknown;
  }
  // A host's hiccup inside a run moves its mean: the spread of single reads
  // from their run's median, taken robustly, gives each mean's error.
  std::vector<double> deviations;
  std::vector<double> means;
  std::size_t fewest = runs.front().size();
  for (const std::vector<double>& r : runs) {
    const double median = UpperMedian(r);
    double sum = 0;
    for (const double x : r) {
      deviations.push_back(std::fabs(x - median));
      sum += x;
    }
    means.push_back(sum / static_cast<double>(r.size()));
    fewest = std::min(fewest, r.size());
  }
  const double sigma = 1.4826 * UpperMedian(deviations);
  // Outliers beyond a few sigmas would move the means more than sigma says.
  double widest = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    for (const double x : runs[i]) widest = std::max(widest, std::fabs(x - means[i]));
  }
  const double error = kSigmas * std::sqrt(2.0 / static_cast<double>(fewest)) *
                       std::max(sigma, widest / 3);
  if (errorMs != nullptr) *errorMs = error;
  const auto [low, high] = std::minmax_element(means.begin(), means.end());
  const double spread = *high - *low;
  if (spread + error < sectorMs) return TrackPaces::kOneLength;
  if (spread - error > 0) return TrackPaces::kHeadsDiffer;
  return TrackPaces::kUnknown;
}

}  // namespace qv
