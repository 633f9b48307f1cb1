#include "estimate/zone_boundary.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "probe/most_within.h"
#include "probe/upper_median.h"

namespace qv {

namespace {

// A crossing costs the switch to the next track, a large part of a
// millisecond; anything this close to the common time is its jitter.
constexpr double kLeastMarginMs = 0.05;
constexpr double kJitterDeviations = 4;
constexpr int kNeighbours = 8;

bool Fits(const TrackWindow& w, std::int64_t c, std::int64_t outer,
          std::int64_t inner) {
  if (w.low < c && c <= w.high) return true;
  if (w.high < c) {
    const std::int64_t k = (c - w.high + outer - 1) / outer;
    return c - k * outer > w.low;
  }
  const std::int64_t k = (w.high - c) / inner;
  return k >= 1 && c + k * inner > w.low;
}

}  // namespace

std::vector<TrackWindow> CrossingWindows(const double* ms, int count, int skip,
                                         std::int64_t first, std::int64_t step) {
  std::vector<TrackWindow> windows;
  if (count - skip < 3 || skip < 1) return windows;
  // Each read against its neighbours: across a boundary the reads within a
  // track take a stride's share of a turn of another track length.
  std::vector<double> local;
  std::vector<double> deviations;
  std::vector<double> medians(count, 0);
  for (int i = skip; i < count; ++i) {
    local.assign(ms + std::max(skip, i - kNeighbours),
                 ms + std::min(count, i + kNeighbours + 1));
    medians[i] = UpperMedian(local);
    deviations.push_back(std::fabs(ms[i] - medians[i]));
  }
  const double spread = 1.4826 * UpperMedian(deviations);
  const double margin = std::max(kLeastMarginMs, kJitterDeviations * spread);
  for (int i = skip; i < count; ++i) {
    if (std::fabs(ms[i] - medians[i]) <= margin) continue;
    const std::int64_t at = first + i * step;
    windows.push_back({at - step, at});
  }
  return windows;
}

int WindowsFitting(const std::vector<TrackWindow>& windows,
                   std::int64_t trackLength) {
  if (windows.empty() || trackLength < 1) return 0;
  const std::int64_t origin = windows.front().high;
  std::vector<std::int64_t> residuals;
  std::int64_t width = 0;
  for (const TrackWindow& w : windows) {
    const std::int64_t n = std::llround(
        static_cast<double>(w.high - origin) / static_cast<double>(trackLength));
    residuals.push_back(w.high - n * trackLength);
    width = std::max(width, w.high - w.low);
  }
  return MostWithin(residuals, width);
}

BoundaryFit BestBoundary(const std::vector<int>& scores, std::int64_t from,
                         std::int64_t apart) {
  BoundaryFit fit;
  if (scores.empty()) return fit;
  fit.fitting = *std::max_element(scores.begin(), scores.end());
  // The runs of sectors that the most windows fit.
  std::vector<std::pair<std::int64_t, std::int64_t>> runs;  // begin, length
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(scores.size()); ++i) {
    if (scores[i] != fit.fitting) continue;
    if (!runs.empty() && runs.back().first + runs.back().second == from + i) {
      ++runs.back().second;
    } else {
      runs.push_back({from + i, 1});
    }
  }
  std::size_t best = 0;
  for (std::size_t r = 1; r < runs.size(); ++r) {
    if (runs[r].second > runs[best].second) best = r;
  }
  fit.sector = runs[best].first + (runs[best].second - 1) / 2;
  fit.firstCandidate = runs.front().first;
  fit.lastCandidate = runs.back().first + runs.back().second - 1;
  // Runs split by a sector or two of jitter are one; one a good share of a
  // track away is another boundary as good.
  for (const auto& [begin, length] : runs) {
    if (begin > fit.sector + apart || begin + length - 1 < fit.sector - apart) {
      fit.ambiguous = true;
    }
  }
  return fit;
}

BoundaryFit FitBoundary(const std::vector<TrackWindow>& windows,
                        std::int64_t outer, std::int64_t inner,
                        std::int64_t from, std::int64_t to) {
  BoundaryFit fit;
  fit.windows = static_cast<int>(windows.size());
  if (windows.empty() || outer < 1 || inner < 1 || to < from) return fit;
  std::vector<int> scores;
  scores.reserve(static_cast<std::size_t>(to - from + 1));
  for (std::int64_t c = from; c <= to; ++c) {
    int score = 0;
    for (const TrackWindow& w : windows) score += Fits(w, c, outer, inner);
    scores.push_back(score);
  }
  fit = BestBoundary(scores, from, std::min(outer, inner) / 4);
  fit.windows = static_cast<int>(windows.size());
  return fit;
}

}  // namespace qv
