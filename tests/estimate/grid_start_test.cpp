// A track start confirmed where a grid puts it: two pairs of reads tell it
// when the grid is right, and none is taken from a grid that is wrong.
#include "estimate/grid_start.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(GridStart, TakesTheGridsStartOnlyWhereTheTwoPairsNextToItSaySo) {
  const struct {
    const char* what;
    std::int64_t start;  // the drive's track start
    std::int64_t gridStart, spt, block, low, stride;
    int failingPair;  // the block whose pair's read fails; -1: none
    std::int64_t found;
    int pairs;  // pairs read
  } cases[] = {
      {"on the grid", 50000, 50000 - 7 * 4000, 4000, 1, 49990, 69, -1, 50000, 2},
      {"at the window's far end", 50059, 50059 - 7 * 4000, 4000, 1, 49990, 69, -1, 50059, 2},
      // Known to the block: the pair whose far end is the first past it.
      {"known to a block", 50003, 50003 - 7 * 4000, 4000, 8, 49984, 72, -1, 50008, 2},
      // A length a sector off over seven tracks puts the grid's start
      // before the drive's (the pair ending on it does not cross) or past it
      // (the pair before crosses too).
      {"the grid's start seven sectors before", 50000, 50000 - 7 * 4001, 4000, 1, 49990, 69,
       -1, -1, 1},
      {"the grid's start seven sectors past", 50000, 50000 - 7 * 3999, 4000, 1, 49990, 69,
       -1, -1, 2},
      {"the grid's start a sector before", 50000, 50000 - 7 * 4000 - 1, 4000, 1, 49990, 69,
       -1, -1, 1},
      {"the grid's start a sector past", 50000, 50000 - 7 * 4000 + 1, 4000, 1, 49990, 69,
       -1, -1, 2},
      {"no start of the grid in the window", 50000, 50000 - 7 * 4000 + 200, 4000, 1, 49990,
       69, -1, -1, 0},
      {"the grid's start past the window", 50000, 60000, 4000, 1, 49990, 69, -1, -1, 0},
      {"a read fails", 50000, 50000 - 7 * 4000, 4000, 1, 49990, 69, 49931, -1, 1},
  };
  for (const auto& c : cases) {
    int pairs = 0;
    const auto crosses = [&](std::int64_t at) {
      ++pairs;
      if (at == c.failingPair) return -1;
      return c.start > at * c.block && c.start <= at * c.block + c.stride ? 1 : 0;
    };
    EXPECT_EQ(ConfirmedGridStart(c.low, c.stride, c.block, c.gridStart, c.spt, crosses),
              c.found)
        << c.what;
    EXPECT_EQ(pairs, c.pairs) << c.what;
  }
}

}  // namespace
}  // namespace qv
