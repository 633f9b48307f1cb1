// The pace of a slow host path: its turnaround from a few tries, the strides
// it follows or waits a turn for, and the tracks a coarse stride needs.
#include "estimate/host_pace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "estimate/zone_boundary.h"

namespace qv {
namespace {

TEST(HostPace, TheTurnaroundIsTheMiddleTryAndNoneWhenATryFailed) {
  const struct {
    std::vector<int> units;
    double share;
  } cases[] = {
      {{300, 310, 305}, 305.0 / 2000},
      {{300, 900, 310}, 310.0 / 2000},  // one try crossed a track start
      {{0, 300, 310}, 0},               // a read failed
      {{}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(HostShare(c.units, 1, 2000), c.share) << c.units.size();
  }
  // Units of eight sectors.
  EXPECT_DOUBLE_EQ(HostShare({40, 40, 41}, 8, 2000), 320.0 / 2000);
}

TEST(HostPace, FollowsWithRoomOrWaitsATurnWhereTooCoarse) {
  EXPECT_NEAR(FollowedShare(0.1), 0.13, 1e-12);
  EXPECT_GT(FollowedShare(0.16), 0.16);
  EXPECT_LE(FollowedShare(0.16), kMostFollowedShare);
  EXPECT_EQ(FollowedShare(0.2), 0);
  EXPECT_LT(WaitedShare(0.2), 0.2);
  EXPECT_GT(WaitedShare(0.2), 0.1);
  // The largest unit tried still leaves a followed stride.
  const int most = MostFollowedUnits(2000, 1);
  EXPECT_GT(FollowedShare(HostShare({most, most, most}, 1, 2000)), 0);
  EXPECT_EQ(FollowedShare(HostShare({most + 1, most + 1, most + 1}, 1, 2000)), 0);
}

// A host too slow for a stride that shows a rhythm may still follow one of
// a few reads a track, which shows the crossings; one slower still, none.
TEST(HostPace, FollowsCoarserStridesForTheCrossingsAlone) {
  EXPECT_EQ(FollowedShare(0.2), 0);
  EXPECT_NEAR(CrossingShare(0.2), 0.26, 1e-12);
  EXPECT_LE(CrossingShare(0.26), kMostCrossingShare);
  EXPECT_EQ(CrossingShare(0.3), 0);
  const int most = MostCrossingUnits(2000, 1);
  EXPECT_GT(most, MostFollowedUnits(2000, 1));
  EXPECT_GT(CrossingShare(HostShare({most, most, most}, 1, 2000)), 0);
  EXPECT_EQ(CrossingShare(HostShare({most + 1, most + 1, most + 1}, 1, 2000)), 0);
  EXPECT_EQ(MostCrossingUnits(0, 1), 0);
}

// Tries of a turnaround in units of 3.6 us: a spread of a twentieth of a
// millisecond or a try that failed or caught nothing puts the seeks in doubt.
TEST(HostPace, ATurnaroundThatVariesPutsTheSeeksInDoubt) {
  const struct {
    std::vector<int> units;
    bool varies;
  } cases[] = {
      {{270, 272, 271, 273}, false},  // a steady bridge
      {{270, 300, 285, 262}, true},   // 0.14 ms apart
      {{270, 0, 271}, true},          // a read failed
      {{270, 501, 271}, true},        // none caught up to the most tried
      // The same near a steady turnaround, where the spread alone tells
      // nothing.
      {{2, 0, 2}, true},
      {{500, 501, 500}, true},
      {{}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TurnaroundVaries(c.units, 500, 0.0036), c.varies) << c.units.size();
  }
}

// The first try of the turnaround far above the others, which a delayed
// read makes: the time before a read is found again from their middle.
TEST(HostPace, AFirstTryFarAboveTheOthersGivesWayToTheirMiddle) {
  const struct {
    std::vector<int> units;
    int middle;
  } cases[] = {
      {{160, 36, 10, 11, 13, 8, 9, 11}, 11},  // delayed, and another one too
      {{40, 10, 11, 10, 12}, 11},
      {{12, 10, 11, 10, 12}, 0},  // among the others
      {{14, 10, 11, 10, 12}, 0},  // above them by no more than they spread
      {{4, 3, 3, 3}, 0},          // a unit above a steady turnaround
      {{9, 3, 3, 3}, 3},
      {{160, 10}, 0},  // too few to tell
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MiddleWhereTheFirstTryIsLate(c.units), c.middle) << c.units.front();
  }
}

// The windows of a probe from `first` at `step` over tracks of `spt`
// sectors that start at `start`, `tracks` of them.
std::vector<TrackWindow> Windows(std::int64_t first, std::int64_t step, std::int64_t start,
                                 std::int64_t spt, int tracks) {
  std::vector<TrackWindow> windows;
  for (int t = 0; t < tracks; ++t) {
    const std::int64_t at = start + t * spt;
    const std::int64_t i = (at - first + step - 1) / step;  // first read at or past it
    windows.push_back({first + (i - 1) * step, first + i * step});
  }
  return windows;
}

// A stride as coarse as a slow host needs: six tracks may fit a neighbouring
// zone's length as well, the tracks asked for tell the two apart.
TEST(HostPace, MoreTracksTellNeighbouringLengthsApartAtACoarseStride) {
  const struct {
    std::int64_t spt, other, step;
  } cases[] = {
      {2127, 2203, 420},  // a desktop disk's zones behind a 1 ms bridge
      {1996, 2062, 300},
      {1140, 1216, 240},
  };
  for (const auto& c : cases) {
    const double wished = 1.5 * static_cast<double>(c.other - c.spt);
    const std::int64_t first = 5000000 + 17;
    const std::int64_t start = first + c.spt / 3;
    const int tracks = TracksForStep(6, static_cast<double>(c.step), wished, 32);
    const std::vector<TrackWindow> many = Windows(first, c.step, start, c.spt, tracks);
    EXPECT_EQ(WindowsFitting(many, c.spt), static_cast<int>(many.size())) << c.spt;
    EXPECT_LT(WindowsFitting(many, c.other), 0.9 * static_cast<double>(many.size()))
        << c.spt;
  }
  const std::vector<TrackWindow> few = Windows(5000017, 420, 5000726, 2127, 6);
  EXPECT_EQ(WindowsFitting(few, 2203), static_cast<int>(few.size()));
  // A stride no coarser than wished keeps the tracks, and the most is kept.
  EXPECT_EQ(TracksForStep(6, 100, 114, 32), 6);
  EXPECT_EQ(TracksForStep(6, 1000, 10, 32), 32);
}

}  // namespace
}  // namespace qv
