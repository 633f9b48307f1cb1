// The boundary fit and the wait search on hand-made tables: crossings of two
// zones' tracks, and sawtooth read times.
#include "estimate/zone_boundary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "estimate/caught_read.h"

namespace qv {
namespace {

// The windows a probe from `first` with `step` sees over tracks of `outer`
// sectors up to `boundary` and of `inner` after it.
std::vector<TrackWindow> Windows(std::int64_t first, std::int64_t step,
                                 std::int64_t boundary, std::int64_t outer,
                                 std::int64_t inner, std::int64_t end) {
  std::vector<std::int64_t> starts;
  for (std::int64_t t = boundary; t > first; t -= outer) starts.push_back(t);
  for (std::int64_t t = boundary + inner; t < end; t += inner) starts.push_back(t);
  std::vector<TrackWindow> windows;
  for (const std::int64_t t : starts) {
    const std::int64_t i = (t - first + step - 1) / step;  // first read at or past t
    windows.push_back({first + (i - 1) * step, first + i * step});
  }
  return windows;
}

TEST(ZoneBoundary, FitsTheBoundaryWithinATrackWhereverItLies) {
  const struct {
    std::int64_t outer, inner, step, boundary;
  } cases[] = {
      {2279, 2203, 114, 81405880},  // neighbouring zones of a desktop disk
      {4400, 4344, 84, 1298880000},  // a large disk's close lengths
      {1140, 1216, 114, 5000000},    // a longer track after a shorter one
  };
  for (const auto& c : cases) {
    const std::int64_t first = c.boundary - 11 * c.outer - 37;
    const std::vector<TrackWindow> w =
        Windows(first, c.step, c.boundary, c.outer, c.inner, c.boundary + 14 * c.inner);
    const BoundaryFit fit = FitBoundary(w, c.outer, c.inner, c.boundary - 6 * c.outer,
                                        c.boundary + 6 * c.inner);
    EXPECT_EQ(fit.fitting, fit.windows) << c.boundary;
    EXPECT_LE(std::llabs(fit.sector - c.boundary), c.step) << c.boundary;
    // A probe inside one zone fits its length, not the neighbour's.
    EXPECT_EQ(WindowsFitting(Windows(first, c.step, c.boundary, c.outer, c.outer,
                                     c.boundary + 8 * c.outer),
                             c.outer),
              19);
    EXPECT_LT(WindowsFitting(Windows(first, c.step, c.boundary, c.outer, c.outer,
                                     c.boundary + 8 * c.outer),
                             c.inner),
              17);
  }
}

// Windows wider than the two lengths' difference fit a boundary a track
// away as well as the true one: the fit must say so rather than pick one.
TEST(ZoneBoundary, ABoundaryThatFitsATrackAwayAsWellIsAmbiguous) {
  const struct {
    std::int64_t outer, inner, step;
    bool ambiguous;
  } cases[] = {
      {4005, 3949, 28, false},
      {2279, 2203, 114, true},
      {2279, 2203, 38, false},
  };
  const std::int64_t boundary = 1000000;
  for (const auto& c : cases) {
    const std::int64_t first = boundary - 11 * c.outer - 37;
    const std::vector<TrackWindow> w =
        Windows(first, c.step, boundary, c.outer, c.inner, boundary + 14 * c.inner);
    const BoundaryFit fit = FitBoundary(w, c.outer, c.inner, boundary - 6 * c.outer,
                                        boundary + 6 * c.inner);
    EXPECT_EQ(fit.ambiguous, c.ambiguous) << c.outer << " " << c.step;
    if (!c.ambiguous) {
      EXPECT_LE(std::llabs(fit.sector - boundary), c.step);
    }
  }
}

TEST(ZoneBoundary, CrossingWindowsAreTheReadsThatStandApart) {
  // Four reads a track, the fourth crossing; the first two carry the seek.
  std::vector<double> ms = {9, 9, 0.4, 0.4, 1.3, 0.4, 0.4, 0.41, 1.3, 0.4};
  const std::vector<TrackWindow> w = CrossingWindows(ms.data(), 10, 2, 1000, 100);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0].low, 1300);
  EXPECT_EQ(w[0].high, 1400);
  EXPECT_EQ(w[1].high, 1800);
  EXPECT_TRUE(CrossingWindows(ms.data(), 10, 0, 0, 100).empty());  // no skip

  // Across a boundary the reads within a track take another time: only the
  // crossings stand apart from their neighbours.
  std::vector<double> across = {9, 9};
  for (int i = 0; i < 50; ++i) across.push_back(i % 10 == 9 ? 1.3 : 0.4);
  for (int i = 0; i < 30; ++i) across.push_back(i % 10 == 9 ? 1.7 : 0.8);
  EXPECT_EQ(CrossingWindows(across.data(), static_cast<int>(across.size()), 2, 0, 100)
                .size(),
            8u);
}

// A track of `units` units whose read time rises a unit at a time and falls
// by a turn at `drop`.
UnitTime Sawtooth(int units, double periodMs, int drop, double leastMs) {
  return [=](int u) {
    const double unit = periodMs / units;
    const int along = ((u - drop) % units + units) % units;
    return leastMs + along * unit;
  };
}

TEST(CaughtRead, TakesTheWaitOutWhereverTheDropLies) {
  const int units = 4000;
  const double period = 8.333;
  for (const int drop : {0, 1, 3, 1999, 2000, 2001, 3998, 3999}) {
    const CaughtRead r =
        FindCaughtRead(Sawtooth(units, period, drop, 5.0), units, period, 8);
    ASSERT_TRUE(r.ok);
    // Within the last interval's width of the least time.
    EXPECT_NEAR(r.ms, 5.0, 8 * period / units) << drop;
  }
  EXPECT_FALSE(FindCaughtRead([](int) { return -1.0; }, units, period, 8).ok);
}

TEST(CaughtRead, FindsTheFirstUnitThatDoesNotWaitATurn) {
  const double period = 8.0;
  const auto waitsBelow = [&](int first) {
    return [=](int u) { return u < first ? period + 0.01 * u : 0.01 * u; };
  };
  EXPECT_EQ(FirstCaughtUnit(waitsBelow(7), 100, period), 7);
  EXPECT_EQ(FirstCaughtUnit(waitsBelow(1), 100, period), 1);
  EXPECT_EQ(FirstCaughtUnit(waitsBelow(200), 100, period), 101);
  EXPECT_EQ(FirstCaughtUnit([](int) { return -1.0; }, 100, period), 0);
}

// The drive needs 2.3 units before it can read; each read's own jitter of
// up to a unit either way moves the first unit caught. Found again and
// again, the units fall around 2.3 + 1.5 (the read's own unit, and a half
// for the part of a unit a single search cannot tell), and reads that a
// host stalled, which push one search far up, are left out.
TEST(CaughtRead, FindsTheUnitCaughtAgainBetweenTheUnits) {
  const double period = 8.0;
  const double jitter[] = {-0.9, 0.4, -0.2, 0.8, -0.6, 0.1, 0.7, -0.4, 0.3, -0.8};
  int n = 0;
  const auto reads = [&](int stalled) {
    return [&, stalled](int u) {
      const int i = n++;
      const double need = 2.3 + jitter[i % 10] + (i < stalled ? 50 : 0);
      return u - 1 < need ? period + 0.01 * u : 0.01 * u;
    };
  };
  const double mean = MeanFirstCaughtUnit(reads(0), 4, 100, period, 10);
  EXPECT_NEAR(mean, 3.8, 0.25);
  n = 0;
  // A host that stalls the first six reads by a turn each.
  EXPECT_NEAR(MeanFirstCaughtUnit(reads(6), 4, 100, period, 10), mean, 0.25);
  EXPECT_EQ(MeanFirstCaughtUnit([](int) { return -1.0; }, 4, 100, period, 10), 0);
}

// A read timed twice: the jitter of the two stays within the stall margin;
// a stall of one of them does not.
TEST(CaughtRead, LeavesOutAReadThatTheHostStalled) {
  const struct {
    double first, again, expected;
  } cases[] = {
      {1.02, 1.00, 1.02},   // jitter: the first stands
      {1.00, 1.04, 1.00},
      {1.80, 1.01, 1.01},   // the first stalled
      {1.01, 1.80, 1.01},   // the second stalled
      {1.80, -1.0, 1.80},   // the second failed
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(UnstalledMs(c.first, c.again, 0.05), c.expected)
        << c.first << " " << c.again;
  }
}

}  // namespace
}  // namespace qv
