#include "estimate/band_fold_reach.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Drops of 0.1 ms or 8 % of the seek, counted beyond two spreads: the
// nearest distance's seek must rise past the next track's by two of them.
TEST(BandFoldReach, AsksTheRiseOfTwoDropsBeyondTheSpreads) {
  const struct {
    const char* name;
    double nextMs, nextSpread, nearestMs, nearestSpread;
    bool shows;
  } cases[] = {
      {"flat short seeks", 1.0, 0, 1.044, 0, false},
      {"just under two drops", 1.0, 0, 1.199, 0, false},
      {"past two drops", 1.0, 0, 1.21, 0, true},
      // 8 % of a seek past 1.25 ms is past 0.1 ms.
      {"the share of a longer seek", 2.0, 0, 2.35, 0, false},
      {"past the share's two drops", 2.0, 0, 2.45, 0, true},
      {"spreads eat the rise", 1.0, 0.03, 1.21, 0.04, false},
      {"past the spreads too", 1.0, 0.03, 1.31, 0.04, true},
      {"a next track slower than the nearest", 1.3, 0, 1.0, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FoldWouldShow(c.nextMs, c.nextSpread, c.nearestMs, c.nearestSpread, 0.1,
                            0.08, 2, 2),
              c.shows)
        << c.name;
  }
}

}  // namespace
}  // namespace qv
