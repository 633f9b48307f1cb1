// Track-start grids on hand-made windows: which windows hold a start, the
// one boundary on two grids, and a boundary fit settled or put in doubt.
#include "estimate/track_grid.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

TEST(TrackGrid, WindowsHoldAStartOnlyWhereOneLies) {
  const TrackGrid grid{1000, 1556, 1};
  const TrackGrid coarse{1000, 1556, 8};  // starts known to a block of 8
  const struct {
    TrackWindow window;
    const TrackGrid* grid;
    bool holds;
  } cases[] = {
      {{990, 1000}, &grid, true},           // the origin at the high end
      {{1000, 1010}, &grid, false},         // the low end is outside
      {{1000 + 3 * 1556 - 5, 1000 + 3 * 1556 + 5}, &grid, true},
      {{1000 - 2 * 1556 - 5, 1000 - 2 * 1556}, &grid, true},  // before the origin
      {{1000 + 1556 + 1, 1000 + 1556 + 20}, &grid, false},
      {{1000 + 6, 1000 + 20}, &coarse, true},  // within the block's doubt
      {{1000 + 8, 1000 + 20}, &coarse, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WindowsOnGrid({c.window}, *c.grid), c.holds ? 1 : 0)
        << c.window.low << ".." << c.window.high;
  }
  EXPECT_EQ(WindowsOnGrid({{990, 1000}}, TrackGrid{}), 0);
}

TEST(TrackGrid, FindsTheOneBoundaryOnBothGrids) {
  // Zones of 1562 and 1556 sectors meeting at 5623200.
  const std::int64_t boundary = 5623200;
  const TrackGrid outer{boundary - 1000 * 1562, 1562, 1};
  const TrackGrid inner{boundary + 700 * 1556, 1556, 1};
  EXPECT_EQ(BoundaryOnGrids(outer, inner, boundary - 20 * 1562, boundary + 20 * 1556),
            boundary);
  EXPECT_EQ(BoundaryOnGrids(outer, inner, boundary + 1, boundary + 20 * 1556), -1);
  EXPECT_EQ(BoundaryOnGrids(TrackGrid{}, inner, boundary - 10, boundary + 10), -1);
  // Known to a block: the sectors of one block are one boundary, where the
  // lengths differ by more than the doubt; where they differ by less, the
  // neighbouring tracks' starts lie on both grids as well.
  const TrackGrid blockOuter{boundary - 1000 * 1600, 1600, 8};
  const TrackGrid blockInner{boundary + 700 * 1556, 1556, 8};
  const std::int64_t found =
      BoundaryOnGrids(blockOuter, blockInner, boundary - 20 * 1600, boundary + 20 * 1556);
  EXPECT_GE(found, boundary - 7);
  EXPECT_LE(found, boundary + 7);
  // Starts 14 sectors apart, each known to 8: only the one sector between
  // them lies within both doubts.
  const TrackGrid nearOuter{boundary - 1000 * 1600, 1600, 8};
  const TrackGrid nearInner{boundary + 14 + 700 * 1556, 1556, 8};
  EXPECT_EQ(BoundaryOnGrids(nearOuter, nearInner, boundary - 20 * 1600, boundary + 20 * 1556),
            boundary + 7);
  EXPECT_EQ(BoundaryOnGrids(TrackGrid{outer.origin, 1562, 8}, TrackGrid{inner.origin, 1556, 8},
                            boundary - 20 * 1562, boundary + 20 * 1556),
            -1);
}

// The windows a probe with `step` sees from `first` over tracks of `outer`
// sectors up to `boundary` and `inner` after it, to `end`.
std::vector<TrackWindow> Windows(std::int64_t first, std::int64_t step,
                                 std::int64_t boundary, std::int64_t outer,
                                 std::int64_t inner, std::int64_t end) {
  std::vector<TrackWindow> windows;
  std::vector<std::int64_t> starts;
  for (std::int64_t t = boundary; t > first; t -= outer) starts.push_back(t);
  for (std::int64_t t = boundary + inner; t < end; t += inner) starts.push_back(t);
  for (const std::int64_t t : starts) {
    const std::int64_t i = (t - first + step - 1) / step;
    windows.push_back({first + (i - 1) * step, first + i * step});
  }
  return windows;
}

TEST(TrackGrid, SettlesAFitOnTheGridsOrPutsItInDoubt) {
  const std::int64_t outer = 2279, inner = 2203, step = 114;
  const std::int64_t boundary = 1000000;
  const std::vector<TrackWindow> w = Windows(boundary - 11 * outer - 37, step, boundary,
                                             outer, inner, boundary + 14 * inner);
  const TrackGrid outerGrid{boundary - 300 * outer, outer, 1};
  const TrackGrid innerGrid{boundary + 90 * inner, inner, 1};
  const BoundaryFit fit = FitBoundary(w, outer, inner, boundary - 6 * outer,
                                      boundary + 6 * inner);
  // Windows of 114 sectors cannot tell a 76-sector difference a track away.
  ASSERT_TRUE(fit.ambiguous);
  BoundaryFit settled = fit;
  SettleOnGrids(w, outerGrid, innerGrid, &settled);
  EXPECT_FALSE(settled.ambiguous);
  EXPECT_EQ(settled.sector, boundary);
  // Grids unknown: the fit stays as it is.
  BoundaryFit unknown = fit;
  SettleOnGrids(w, TrackGrid{}, innerGrid, &unknown);
  EXPECT_TRUE(unknown.ambiguous);
  EXPECT_EQ(unknown.sector, fit.sector);
  // A fit that looked sure but lies off the grids, the true boundary out of
  // its reach: in doubt.
  BoundaryFit off = FitBoundary(w, outer, inner, boundary - 6 * outer, boundary - 2 * outer);
  off.ambiguous = false;
  SettleOnGrids(w, outerGrid, innerGrid, &off);
  EXPECT_TRUE(off.ambiguous);
  // One on both grids is left sure.
  BoundaryFit sure = FitBoundary(w, outer, inner, boundary, boundary);
  SettleOnGrids(w, outerGrid, innerGrid, &sure);
  EXPECT_FALSE(sure.ambiguous);
  EXPECT_EQ(sure.sector, boundary);
}

// A fit a track away as good as the boundary: the one sector on both grids
// among its candidates settles it only where it fits as many windows. One
// that fits fewer is no boundary, and the fit stays in doubt.
TEST(TrackGrid, SettlesNoFitOnAMeetingThatFitsFewerWindows) {
  const std::int64_t outer = 2279, inner = 2203, step = 114;
  const std::int64_t boundary = 1000000;
  const std::vector<TrackWindow> w = Windows(boundary - 11 * outer - 37, step, boundary,
                                             outer, inner, boundary + 14 * inner);
  const BoundaryFit fit = FitBoundary(w, outer, inner, boundary - 6 * outer,
                                      boundary + 6 * inner);
  ASSERT_TRUE(fit.ambiguous);
  std::int64_t worse = -1;
  for (std::int64_t c = fit.firstCandidate; c <= fit.lastCandidate && worse < 0; ++c) {
    if (FitBoundary(w, outer, inner, c, c).fitting < fit.fitting) worse = c;
  }
  ASSERT_GE(worse, 0);
  BoundaryFit settled = fit;
  SettleOnGrids(w, TrackGrid{worse - 300 * outer, outer, 1},
                TrackGrid{worse + 90 * inner, inner, 1}, &settled);
  EXPECT_TRUE(settled.ambiguous);
  EXPECT_NE(settled.sector, worse);
}

// Zones of 1056 and 1055 sectors: their grids meet at the boundary and
// again every 1056 x 1055 sectors, and near such a meeting both hold one
// zone's starts for a good many tracks. A probe of few tracks agrees with
// the meeting that is no boundary as well, so it agrees with neither; one of
// enough tracks either side tells them apart.
TEST(TrackGrid, AgreesWithTheBoundaryAndNotWithAnotherMeetingOfTheGrids) {
  const std::int64_t outer = 1056, inner = 1055, step = 17;
  const std::int64_t boundary = 175104000;
  const TrackGrid outerGrid{boundary - 500 * outer, outer, 1};
  const TrackGrid innerGrid{boundary + 300 * inner, inner, 1};
  const std::int64_t ghost = boundary - outer * inner;
  ASSERT_TRUE(outerGrid.Holds(ghost) && innerGrid.Holds(ghost));
  const struct {
    std::int64_t at;
    std::int64_t tracks;
    bool agrees;
  } cases[] = {
      {boundary, 40, true},
      {ghost, 40, false},  // the outer zone's starts all through
      {boundary, 8, false},  // too few tracks: the grids cannot tell
      {ghost, 8, false},
      {boundary + 5, 40, false},
  };
  for (const auto& c : cases) {
    const std::int64_t first = c.at - c.tracks * outer - 7;
    // The probe sees the drive's starts, whatever place it checks.
    const std::vector<TrackWindow> w =
        Windows(first, step, boundary, outer, inner, c.at + c.tracks * inner);
    EXPECT_EQ(GridsAgree(w, outerGrid, innerGrid, c.at, 0.9), c.agrees)
        << c.at - boundary << " " << c.tracks;
  }
  EXPECT_FALSE(GridsAgree({}, outerGrid, innerGrid, boundary, 0.9));
  EXPECT_FALSE(GridsAgree(Windows(boundary - 40 * outer, step, boundary, outer, inner,
                                  boundary + 40 * inner),
                          TrackGrid{}, innerGrid, boundary, 0.9));
}

// Where the grids meet again inside the inner zone, a probe begun a few
// tracks before the meeting holds the inner zone's starts on both grids
// before it and on the inner grid after it: the windows before it lying on
// the inner grid too tell that no boundary lies there.
TEST(TrackGrid, AgreesWithNoMeetingInsideTheInnerZone) {
  const std::int64_t outer = 1056, inner = 1055, step = 17;
  const std::int64_t boundary = 175104000;
  const TrackGrid outerGrid{boundary - 500 * outer, outer, 1};
  const TrackGrid innerGrid{boundary + 300 * inner, inner, 1};
  const std::int64_t ghost = boundary + outer * inner;
  ASSERT_TRUE(outerGrid.Holds(ghost) && innerGrid.Holds(ghost));
  const std::int64_t first = ghost - 8 * inner - 7;
  std::vector<TrackWindow> w;
  for (const TrackWindow& x :
       Windows(first, step, boundary, outer, inner, ghost + 40 * inner)) {
    if (x.low >= first) w.push_back(x);
  }
  EXPECT_FALSE(GridsAgree(w, outerGrid, innerGrid, ghost, 0.9));
}

// Past as many tracks from where the grids meet, a probe of the inner zone
// lies off the outer zone's grid, whatever its windows' phase; nearer, some
// phases put its windows on it.
TEST(TrackGrid, TellsHowFarFromAMeetingAProbeLiesOnBothGrids) {
  const struct {
    std::int64_t outer, inner, step, tolerance;
  } cases[] = {
      {1056, 1055, 17, 1},
      {1089, 1088, 17, 8},
      {4400, 4385, 68, 8},
      {1040, 1038, 16, 1},
  };
  for (const auto& c : cases) {
    const std::int64_t boundary = 50000000;
    const std::int64_t tracks =
        TracksOnBothGrids(c.outer, c.inner, c.step, c.tolerance);
    EXPECT_EQ(tracks, TracksOnBothGrids(c.inner, c.outer, c.step, c.tolerance));
    const TrackGrid outerGrid{boundary - 300 * c.outer, c.outer, c.tolerance};
    int nearer = 0;
    for (std::int64_t phase = 0; phase < c.step; phase += 5) {
      const auto onOuter = [&](std::int64_t from, std::int64_t count) {
        const std::int64_t first = boundary + from * c.inner - phase;
        const std::vector<TrackWindow> w =
            Windows(first, c.step, boundary, c.outer, c.inner, first + count * c.inner);
        std::vector<TrackWindow> after;
        for (const TrackWindow& x : w) {
          if (x.low >= first) after.push_back(x);
        }
        return WindowsOnGrid(after, outerGrid);
      };
      EXPECT_EQ(onOuter(tracks, 6), 0) << c.outer << " " << phase;
      nearer += onOuter(1, tracks - 1);
    }
    EXPECT_GT(nearer, 0) << c.outer;
  }
  EXPECT_EQ(TracksOnBothGrids(1500, 1500, 17, 1), 0);
}

}  // namespace
}  // namespace qv
