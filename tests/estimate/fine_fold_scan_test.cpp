#include "estimate/fine_fold_scan.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

// Seeks settled to a few microseconds from a next track of 1 ms: a fall of
// a hundredth of a millisecond counts beyond two spreads; the nearest seek
// must rise by two of them, the scan goes on until the seeks rise by two of
// the layout's drops of 0.1 ms and then two distances more.
TEST(FineFoldScan, TellsAFoldFromSeeksThatRiseAlongACurve) {
  FoldScanLimits limits;
  limits.leastDropMs = 0.01;
  limits.sigmas = 2;
  limits.folds = 2;
  limits.coarseDropMs = 0.1;
  limits.coarseDropShare = 0.08;
  limits.distancesPast = 2;
  limits.leapRatio = 2;
  const double spread = 0.003;
  const struct {
    const char* name;
    std::vector<double> seeks;
    FoldScan state;
    int at;  // the seek that ends the scan
    bool flatNear = false;
  } cases[] = {
      {"too flat at the nearest distance", {1.02, 1.05}, FoldScan::kBlind, 0},
      {"rising along a curve", {1.045, 1.07, 1.10, 1.14, 1.18, 1.22, 1.26, 1.30, 1.34},
       FoldScan::kFlat, 7},
      {"still short of the layout's reach", {1.045, 1.07, 1.10, 1.14, 1.18}, FoldScan::kGoing,
       4},
      // Followed to its floor, which the seek after it passes.
      {"a fold", {1.045, 1.07, 1.10, 1.06, 1.20}, FoldScan::kFell, 4},
      {"a fold past the layout's reach",
       {1.045, 1.07, 1.10, 1.14, 1.18, 1.22, 1.26, 1.20, 1.30}, FoldScan::kFell, 8},
      {"a fold that falls over distances by as much as the layout's drops",
       {1.045, 1.10, 1.15, 1.20, 1.16, 1.12, 1.08}, FoldScan::kDropped, 6},
      {"a fold whose floor comes short of that", {1.045, 1.10, 1.15, 1.20, 1.16, 1.14, 1.17},
       FoldScan::kFell, 6},
      {"a fall within the spreads", {1.045, 1.07, 1.10, 1.088, 1.12}, FoldScan::kGoing, 4},
      {"a leap past a band's edge", {1.045, 1.06, 1.07, 1.50}, FoldScan::kFell, 3},
      // Whole cylinders: flat, then a cylinder's step, no more than the
      // rise to the nearest distance.
      {"a staircase", {1.045, 1.045, 1.09, 1.09, 1.13}, FoldScan::kGoing, 4},
      // Many heads: every track up to the nearest distance stayed flat, and
      // the first cylinder's step after it is no leap.
      {"flat up to the nearest distance", {1.003, 1.004, 1.032, 1.034, 1.06},
       FoldScan::kGoing, 4, true},
      {"flat up to the nearest distance, then a band's edge", {1.003, 1.004, 1.15},
       FoldScan::kFell, 2, true},
  };
  for (const auto& c : cases) {
    FineFoldScan scan(1.0, spread, limits, c.flatNear);
    FoldScan state = FoldScan::kGoing;
    int at = 0;
    for (; at < static_cast<int>(c.seeks.size()); ++at) {
      state = scan.Add(c.seeks[at], spread);
      if (state != FoldScan::kGoing) break;
    }
    EXPECT_EQ(state, c.state) << c.name;
    EXPECT_EQ(std::min(at, static_cast<int>(c.seeks.size()) - 1), c.at) << c.name;
  }
}

// The tracks up to the nearest distance stay within a fall that counts of
// each other, a hundredth of a millisecond beyond two of their spreads.
TEST(FineFoldScan, AsksTheNearTracksToStayWithinAFall) {
  const struct {
    const char* name;
    std::vector<double> ms, spreads;
    bool within;
  } cases[] = {
      {"flat", {1.0, 1.01, 1.005}, {0.003, 0.003, 0.003}, true},
      {"a cylinder's step", {1.0, 1.03, 1.01}, {0.003, 0.003, 0.003}, false},
      {"the same within their spreads", {1.0, 1.03}, {0.01, 0.01}, true},
      {"none", {}, {}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithinAFall(c.ms, c.spreads, 0.01, 2), c.within) << c.name;
  }
}

}  // namespace
}  // namespace qv
