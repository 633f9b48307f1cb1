#include "estimate/followed_stride.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

TEST(StrideFloor, RaisesAStepPastEveryShareSeenWaitingWithinTheCoarsest) {
  const struct {
    std::int64_t waited;  // 0: none seen
    int waitedSpt;
    std::int64_t step;
    int spt;
    std::int64_t coarsest;
    std::int64_t block;
    std::int64_t raised;
  } cases[] = {
      {0, 0, 72, 1651, 136, 1, 72},        // nothing seen: as asked
      {72, 1651, 72, 1651, 136, 1, 116},   // 72 x 1.6, up
      {72, 1651, 120, 1651, 136, 1, 120},  // coarser already
      {72, 1651, 40, 1000, 136, 1, 70},    // the same share of a shorter track
      {72, 1651, 72, 1651, 80, 1, 80},     // never past the coarsest
      {72, 1651, 72, 1651, 136, 8, 120},   // in whole blocks
  };
  for (const auto& c : cases) {
    StrideFloor floor;
    if (c.waited > 0) floor.Unfollowed(c.waited, c.waitedSpt);
    EXPECT_EQ(floor.known(), c.waited > 0);
    EXPECT_EQ(floor.Raise(c.step, c.spt, c.coarsest, c.block), c.raised)
        << c.waited << " " << c.step << " " << c.spt;
  }
}

TEST(StrideFloor, KeepsTheLargestShareSeenWaiting) {
  StrideFloor floor;
  floor.Unfollowed(101, 1000);
  floor.Unfollowed(50, 1000);
  EXPECT_EQ(floor.Raise(10, 1000, 1000, 1), 162);  // 161.6 up
}

// A share seen followed needs no second look, nor does any coarser one.
TEST(StrideFloor, FollowsEveryShareAsCoarseAsOneSeenFollowed) {
  StrideFloor floor;
  EXPECT_FALSE(floor.Follows(136, 1651));
  floor.Followed(100, 1000);
  EXPECT_TRUE(floor.Follows(100, 1000));
  EXPECT_TRUE(floor.Follows(150, 1000));
  EXPECT_FALSE(floor.Follows(99, 1000));
  EXPECT_FALSE(floor.known());
}

// One in five that waited a turn of 6 ms is a drive at the edge of
// following; one in ten is a busy host.
TEST(MostReadsWaited, TellsADriveThatWaitsFromAHostThatDelaysAFew) {
  const auto series = [](int count, int every, double fast, double slow) {
    std::vector<double> ms(static_cast<std::size_t>(count), fast);
    for (int i = 0; i < count; i += every) ms[static_cast<std::size_t>(i)] = slow;
    return ms;
  };
  const struct {
    std::vector<double> ms;
    bool waited;
  } cases[] = {
      {series(20, 1, 0.26, 6.26), true},   // every read a turn
      {series(60, 4, 0.43, 6.43), true},   // one in four
      {series(60, 10, 0.30, 8.60), false}, // one in ten
      {series(60, 1, 0.43, 0.43), false},  // all in time
      {series(60, 3, 0.43, 2.90), false},  // long, but less than half a turn
      {{}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MostReadsWaited(c.ms.data(), static_cast<int>(c.ms.size()), 6.0), c.waited)
        << c.ms.size();
  }
}

// Behind a host that waits turns, against the fastest fifth: reads at a
// step it follows take 2 ms, a crossing 3 ms, one that waited a turn of
// 8.3 ms more. A probe whose reads mostly waited still tells, one whose
// reads each wait a turn on purpose does not.
TEST(ReadsThatWaitedATurn, CountsTheTurnsAboveTheReadsInTime) {
  const auto series = [](int count, const std::vector<double>& pattern) {
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) ms.push_back(pattern[i % pattern.size()]);
    return ms;
  };
  const struct {
    const char* name;
    std::vector<double> ms;
    int waited;
  } cases[] = {
      {"followed, crossings", series(60, {2.0, 2.0, 3.0}), 0},
      {"one in four", series(60, {2.0, 10.3, 2.0, 3.0}), 15},
      {"most", series(60, {10.3, 2.0, 10.3, 11.3, 2.0}), 36},
      {"each a turn on purpose", series(60, {10.3, 10.3, 11.3}), 0},
      {"none", {}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadsThatWaitedATurn(c.ms.data(), static_cast<int>(c.ms.size()), 8.33),
              c.waited)
        << c.name;
  }
}

}  // namespace
}  // namespace qv
