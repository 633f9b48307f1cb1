// Zones whose heads each have a track length of their own: patterns against
// windows made from known track starts.
#include "estimate/head_tracks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qv {
namespace {

// The track starts of `cylinders` cylinders of `lengths` from `first` on.
std::vector<std::int64_t> StartsOf(const std::vector<int>& lengths, std::int64_t first,
                                   int cylinders) {
  std::vector<std::int64_t> starts;
  std::int64_t at = first;
  for (int c = 0; c < cylinders; ++c) {
    for (const int l : lengths) {
      starts.push_back(at);
      at += l;
    }
  }
  return starts;
}

// Windows of `width` holding each start, set off by a varying share.
std::vector<TrackWindow> WindowsOf(const std::vector<std::int64_t>& starts,
                                   std::int64_t width) {
  std::vector<TrackWindow> windows;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::int64_t high = starts[i] + static_cast<std::int64_t>(i * 37 % width);
    windows.push_back({high - width, high});
  }
  return windows;
}

TEST(HeadTracks, PatternsAreTheSameFromAnyHead) {
  const struct {
    std::vector<int> a, b;
    bool same;
  } cases[] = {
      {{2279, 2188}, {2188, 2279}, true},
      {{2000, 1950, 1900}, {1900, 2000, 1950}, true},
      {{2000, 1950, 1900}, {2000, 1900, 1950}, false},
      {{2279, 2188}, {2279, 2100}, false},
      {{2000}, {2000, 2000}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(SameHeadLengths(c.a, c.b), c.same);
  EXPECT_EQ(HeadLengthsText({2279, 2188}), "2279/2188");
  EXPECT_DOUBLE_EQ(MeanLength({2279, 2188}), 2233.5);
}

// The windows of one pattern fit it whole; the mean length, or another
// head's length changed, fit a share only.
TEST(HeadTracks, WindowsFitTheirOwnPatternOnly) {
  const std::vector<TrackWindow> windows = WindowsOf(StartsOf({2279, 2188}, 5000, 12), 180);
  EXPECT_EQ(HeadWindowsFitting(windows, {2279, 2188}), 24);
  EXPECT_EQ(HeadWindowsFitting(windows, {2188, 2279}), 24);
  EXPECT_LT(HeadWindowsFitting(windows, {2279, 2100}), 20);
  // Windows narrower than the heads' difference tell them from their mean.
  const std::vector<TrackWindow> narrow = WindowsOf(StartsOf({2279, 2188}, 5000, 12), 40);
  EXPECT_EQ(HeadWindowsFitting(narrow, {2188, 2279}), 24);
  EXPECT_LT(HeadWindowsFitting(narrow, {2234}), 20);
}

// Heads' lengths far apart make the reads within their tracks differ as
// well: only a switch is as slow as a switch, and the spacing of its
// windows lies among the heads' lengths.
TEST(HeadTracks, OnlySwitchesAreSlowWindows) {
  // Stride 100 from sector 0: reads 3 and 7 cross; 0.6 and 0.7 ms within
  // the two heads' tracks, 1.6 ms across.
  const double ms[] = {9, 0.6, 0.6, 1.6, 0.7, 0.7, 0.7, 1.6, 0.6, 0.6};
  const std::vector<TrackWindow> windows = SlowWindows(ms, 10, 1, 0, 100, 0.95);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].low, 200);
  EXPECT_EQ(windows[0].high, 300);
  EXPECT_EQ(windows[1].high, 700);
  const std::int64_t spacing = MedianSpacing(WindowsOf(StartsOf({2279, 1950}, 0, 6), 100));
  EXPECT_GE(spacing, 1950 - 100);
  EXPECT_LE(spacing, 2279 + 100);
  EXPECT_EQ(MedianSpacing(windows), 0);
}

TEST(HeadTracks, PutsLengthsInTheOrderOfTheHeads) {
  const std::vector<int> heads = {2000, 1950, 1900, 1850};
  const std::vector<std::int64_t> starts = StartsOf(heads, 100000, 3);
  for (std::size_t i = 0; i < 4; ++i) {
    // Met from head i's track on.
    std::vector<int> met;
    for (std::size_t h = 0; h < 4; ++h) met.push_back(heads[(i + h) % 4]);
    EXPECT_EQ(InHeadOrder(met, starts[i + 4], 100000), heads) << i;
  }
  // A start at none of the cylinder's track starts.
  EXPECT_TRUE(InHeadOrder(heads, 100000 + 1000, 100000).empty());
}

// A boundary between zones whose heads change at different places: head 0
// keeps its length, head 1 does not. From a known cylinder start of the
// outer zone the fit finds the cylinder where they change and the inner
// zone's heads in order, whichever head the lengths were met from; without
// one, head 0's track at the boundary may be either zone's.
TEST(HeadTracks, FitsTheBoundaryAndTheHeadsOrder) {
  const std::vector<int> outer = {2279, 2188};
  const std::vector<int> inner = {2279, 2100};
  const std::int64_t boundary = 400000 + 6 * CylinderLength(outer);
  std::vector<std::int64_t> starts = StartsOf(outer, 400000, 6);
  for (const std::int64_t s : StartsOf(inner, boundary, 6)) starts.push_back(s);
  const std::vector<TrackWindow> windows = WindowsOf(starts, 60);
  std::vector<int> o;
  std::vector<int> i;
  const BoundaryFit open = FitHeadBoundary(windows, {2188, 2279}, {2100, 2279},
                                           boundary - 8000, boundary + 8000, -1, &o, &i);
  EXPECT_TRUE(open.ambiguous);
  EXPECT_EQ(open.fitting, open.windows);
  const BoundaryFit fit = FitHeadBoundary(windows, outer, {2100, 2279}, boundary - 8000,
                                          boundary + 8000, 400000, &o, &i);
  EXPECT_EQ(fit.sector, boundary);
  EXPECT_EQ(fit.fitting, fit.windows);
  EXPECT_FALSE(fit.ambiguous);
  EXPECT_EQ(o, outer);
  EXPECT_EQ(i, inner);
  // One length each way is the ordinary boundary.
  std::vector<std::int64_t> plain = StartsOf({2000}, 0, 8);
  for (const std::int64_t s : StartsOf({1800}, 16000, 8)) plain.push_back(s);
  const BoundaryFit one =
      FitHeadBoundary(WindowsOf(plain, 60), {2000}, {1800}, 8000, 24000, -1, &o, &i);
  EXPECT_EQ(one.sector, FitBoundary(WindowsOf(plain, 60), 2000, 1800, 8000, 24000).sector);
}

// Lengths that repeat after two cylinders, as starts pinned to the block
// drift: the zone still ends with any one of its cylinders.
TEST(HeadTracks, AZoneEndsWithAnyCylinderOfARepetition) {
  const std::vector<int> outer = {2279, 2188};
  const std::vector<int> twice = {2279, 2188, 2279, 2188};
  const std::int64_t boundary = 400000 + 7 * CylinderLength(outer);
  std::vector<std::int64_t> starts = StartsOf(outer, 400000, 7);
  for (const std::int64_t s : StartsOf({2279, 2100}, boundary, 6)) starts.push_back(s);
  const std::vector<TrackWindow> windows = WindowsOf(starts, 60);
  std::vector<int> o;
  std::vector<int> i;
  const BoundaryFit fit = FitHeadBoundary(windows, twice, {2100, 2279}, boundary - 8000,
                                          boundary + 8000, 400000, &o, &i,
                                          CylinderLength(outer));
  EXPECT_EQ(fit.sector, boundary);
  EXPECT_EQ(fit.fitting, fit.windows);
  const BoundaryFit whole = FitHeadBoundary(windows, twice, {2100, 2279}, boundary - 8000,
                                            boundary + 8000, 400000, &o, &i);
  EXPECT_NE(whole.sector, boundary);
}

// Windows wider than a track, as a coarse stride gives, hold a track start
// of either zone a few ways at once: each still fits a boundary once.
TEST(HeadTracks, AWideWindowFitsABoundaryOnce) {
  const std::vector<int> outer = {300, 280};
  const std::vector<int> inner = {260, 250};
  const std::int64_t boundary = 10000 + 8 * CylinderLength(outer);
  std::vector<std::int64_t> starts = StartsOf(outer, 10000, 8);
  for (const std::int64_t s : StartsOf(inner, boundary, 8)) starts.push_back(s);
  for (const std::int64_t width : {320, 700}) {
    std::vector<int> o;
    std::vector<int> i;
    const BoundaryFit fit = FitHeadBoundary(WindowsOf(starts, width), outer, inner,
                                            boundary - 2000, boundary + 2000, -1, &o, &i);
    EXPECT_EQ(fit.fitting, fit.windows) << width;
  }
}

// A zone is as sure of its heads' lengths as every place inside it.
TEST(HeadTracks, AZoneIsAsSureOfItsHeadsAsEveryPlaceInside) {
  using E = HeadsEvidence;
  const std::vector<int> heads = {2279, 2188};
  const struct {
    const char* name;
    std::vector<int> zone;
    std::vector<std::vector<int>> places;
    bool headsOnDisk;
    HeadsEvidence evidence;
  } cases[] = {
      {"every place the same heads", heads, {{2188, 2279}, heads}, true, E::kAgrees},
      {"one place other heads", heads, {heads, {2279, 2100}}, true, E::kContradicted},
      {"one place one length", heads, {heads, {2234}}, true, E::kContradicted},
      {"one place pinned nothing", heads, {heads, {}}, true, E::kUnknown},
      {"one length, heads elsewhere, pinned", {2000}, {{2000}, {}}, true, E::kAgrees},
      {"one length, heads elsewhere, unpinned", {2000}, {{}}, true, E::kUnknown},
      {"one length, a place with heads", {2000}, {{2000, 1920}}, true, E::kContradicted},
      {"an ordinary disk", {2000}, {{}, {2000}}, false, E::kAgrees},
      {"an ordinary disk, nothing pinned", {2000}, {{}}, false, E::kAgrees},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JudgeHeads(c.zone, c.places, c.headsOnDisk), c.evidence) << c.name;
  }
}

}  // namespace
}  // namespace qv
