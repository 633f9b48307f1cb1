// The repetition of heads' track lengths met between track starts pinned
// down to a 4096-byte block, on cylinders that are no whole number of
// blocks.
#include "estimate/head_block_period.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qv {

namespace {

constexpr std::int64_t kBlock = 8;

// The lengths between `count` + 1 consecutive track starts of heads of
// `heads` lengths, each start at the end of the block holding it.
std::vector<std::int64_t> PinnedLengths(const std::vector<int>& heads, std::size_t count) {
  std::vector<std::int64_t> lengths;
  std::int64_t start = 1000003;
  std::int64_t pinned = (start + kBlock - 1) / kBlock * kBlock;
  for (std::size_t i = 0; i < count; ++i) {
    start += heads[i % heads.size()];
    const std::int64_t next = (start + kBlock - 1) / kBlock * kBlock;
    lengths.push_back(next - pinned);
    pinned = next;
  }
  return lengths;
}

TEST(HeadBlockPeriod, TheLengthsRepeatOnceTheCylindersDriftComesRound) {
  const std::vector<int> four{3908, 3806, 3707, 3602};  // 15023: a sector past blocks
  const struct {
    const char* name;
    std::vector<int> heads;
    std::size_t count;
    std::size_t period;
  } cases[] = {
      {"two heads, a quarter block past", {3908, 3806}, 10, 8},
      {"three heads, three quarters past", {3908, 3806, 3700}, 16, 12},
      {"four heads, whole blocks", {3906, 3801, 3707, 3602}, 8, 4},
      {"four heads, a sector past", four, 36, 32},
      {"six heads, a sector past", {3908, 3806, 3707, 3602, 3501, 3405}, 54, 48},
      // Seen whole but for no cylinder more.
      {"too few tracks", four, 35, 0},
      // One length drifts too, on every track alike.
      {"tracks of one length", {3906}, 16, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BlockDriftPeriod(PinnedLengths(c.heads, c.count), kBlock), c.period) << c.name;
  }
}

TEST(HeadBlockPeriod, ARepetitionTheDriftCannotMakeIsNone) {
  // Repeating after two cylinders that, summed, fill whole blocks: the
  // drift would come round after one.
  EXPECT_EQ(BlockDriftPeriod({3904, 3800, 3912, 3808, 3904, 3800}, kBlock), 0u);
  // One length a block off where the repetition puts the other one of its
  // head: a start misjudged, or no repetition at all.
  std::vector<std::int64_t> lengths = PinnedLengths({3908, 3806}, 10);
  lengths[8] = lengths[8] == 3904 ? 3912 : 3904;
  EXPECT_EQ(BlockDriftPeriod(lengths, kBlock), 0u);
}

TEST(HeadBlockPeriod, EachHeadsLengthsStayWithinABlock) {
  const struct {
    const char* name;
    std::vector<std::int64_t> lengths;
    std::int64_t block;
    std::size_t heads;
  } cases[] = {
      {"four heads drifting", PinnedLengths({3908, 3806, 3707, 3602}, 23), kBlock, 4},
      {"a start two blocks off", {3904, 3800, 3912, 3792, 3920, 3808, 3904, 3800}, kBlock, 0},
      // Starts pinned to the sector leave nothing to drift: lengths a
      // sector apart are the host's.
      {"sectors", {2279, 2188, 2280, 2188, 2279, 2189, 2279, 2188}, 1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HeadsWithinBlock(c.lengths, c.block), c.heads) << c.name;
  }
}

TEST(HeadBlockPeriod, ARepetitionHoldsTheCylindersTheDriftTakes) {
  EXPECT_EQ(CylindersOf({3808, 3904, 3808, 3912, 3800, 3912, 3808, 3904}, kBlock), 4u);
  EXPECT_EQ(CylindersOf({3904, 3800, 3704, 3608}, kBlock), 1u);
  EXPECT_EQ(CylindersOf({2279, 2188}, 1), 1u);
}

}  // namespace
}  // namespace qv
