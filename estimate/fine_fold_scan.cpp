#include "estimate/fine_fold_scan.h"

#include "estimate/band_fold_reach.h"

#include <algorithm>
#include <cmath>

namespace qv {

FineFoldScan::FineFoldScan(double nextMs, double nextSpreadMs, const FoldScanLimits& limits,
                           bool flatNear)
    : nextMs_(nextMs),
      nextSpreadMs_(nextSpreadMs),
      limits_(limits),
      flatNear_(flatNear),
      mostRiseMs_(limits.folds * limits.leastDropMs) {}

double FineFoldScan::Margin(double a, double b) const {
  return limits_.leastDropMs + limits_.sigmas * std::hypot(a, b);
}

FoldScan FineFoldScan::Falling() const {
  const double drop = std::max(limits_.coarseDropMs, limits_.coarseDropShare * longestMs_);
  return longestMs_ - lowestMs_ >
                 drop + limits_.sigmas * std::hypot(longestSpreadMs_, lowestSpreadMs_)
             ? FoldScan::kDropped
             : FoldScan::kGoing;
}

FoldScan FineFoldScan::Add(double ms, double spreadMs) {
  // A fold's fall comes over a few distances: followed to its floor.
  if (falling_) {
    if (ms >= lowestMs_) return FoldScan::kFell;
    lowestMs_ = ms;
    lowestSpreadMs_ = spreadMs;
    return Falling();
  }
  if (longestMs_ < 0) {
    if (!flatNear_ && !FoldWouldShow(nextMs_, nextSpreadMs_, ms, spreadMs, limits_.leastDropMs, 0,
                       limits_.sigmas, limits_.folds)) {
      return FoldScan::kBlind;
    }
  } else if (ms < longestMs_ - Margin(longestSpreadMs_, spreadMs)) {
    falling_ = true;
    lowestMs_ = ms;
    lowestSpreadMs_ = spreadMs;
    return Falling();
  }
  // Cylinder by cylinder, a seek grows along a curve that bends down or
  // runs straight: each ratio further it rises by at most that ratio more
  // than the most it rose before, a staircase of whole cylinders by no more
  // than the rise to the nearest distance, or than the least rise that
  // counts there where the tracks up to it stayed flat. A leap is a band's
  // edge passed,
  // where a fold may lie beyond the layout's sight.
  if (lastMs_ >= 0 &&
      ms - lastMs_ > limits_.leapRatio * mostRiseMs_ + Margin(spreadMs, lastSpreadMs_)) {
    return FoldScan::kFell;
  }
  mostRiseMs_ = std::max(mostRiseMs_, lastMs_ >= 0 ? ms - lastMs_ : ms - nextMs_);
  lastMs_ = ms;
  lastSpreadMs_ = spreadMs;
  if (ms > longestMs_) {
    longestMs_ = ms;
    longestSpreadMs_ = spreadMs;
  }
  if (left_ < 0) {
    if (FoldWouldShow(nextMs_, nextSpreadMs_, ms, spreadMs, limits_.coarseDropMs,
                      limits_.coarseDropShare, limits_.sigmas, limits_.folds)) {
      left_ = limits_.distancesPast;
    }
  } else {
    --left_;
  }
  return left_ == 0 ? FoldScan::kFlat : FoldScan::kGoing;
}

bool WithinAFall(const std::vector<double>& ms, const std::vector<double>& spreadsMs,
                 double leastDropMs, double sigmas) {
  if (ms.empty()) return false;
  const auto [low, high] = std::minmax_element(ms.begin(), ms.end());
  return *high - *low <= leastDropMs + sigmas * std::hypot(spreadsMs[low - ms.begin()],
                                                           spreadsMs[high - ms.begin()]);
}

}  // namespace qv
