// A new track start against the heads' lengths a row of them repeats.
#include "estimate/head_row.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

TEST(HeadRow, AStartThatGivesItsHeadAnotherLengthBreaksTheRow) {
  // Heads of 2279 and 2188 sectors, the next head's 2279.
  const std::vector<std::int64_t> row = {0, 2279, 4467, 6746, 8934};
  const struct {
    std::int64_t start;
    std::size_t heads;
    bool breaks;
  } cases[] = {
      {8934 + 2279, 2, false},
      {8934 + 2276, 2, true},  // a delayed read moved it
      {8934 + 2188, 2, true},  // the other head's length
      {8934 + 2276, 1, false},  // no pattern yet
      {8934 + 2276, 5, false},  // too few starts for the pattern
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BreaksHeads(row, c.start, c.heads, 1), c.breaks) << c.start << " " << c.heads;
  }
  // Within a block of 8 sectors, starts known to the block only.
  EXPECT_FALSE(BreaksHeads(row, 8934 + 2276, 2, 8));
  EXPECT_TRUE(BreaksHeads(row, 8934 + 2271, 2, 8));
}

}  // namespace
}  // namespace qv
