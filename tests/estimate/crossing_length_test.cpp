// The length a coarse probe's crossings fit, from hand-made windows: the
// zone's own, and none across a boundary or where one of the two lengths
// around fits as well.
#include "estimate/crossing_length.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace qv {
namespace {

// The windows a probe from `first` with `step` sees over `tracks` tracks
// of `outer` sectors up to `boundary` and of `inner` after it.
std::vector<TrackWindow> Windows(std::int64_t first, std::int64_t step, int tracks,
                                 std::int64_t boundary, std::int64_t outer,
                                 std::int64_t inner) {
  std::vector<std::int64_t> starts;
  std::int64_t t = boundary;
  while (t - outer > first) t -= outer;
  for (; static_cast<int>(starts.size()) < tracks; t += t < boundary ? outer : inner) {
    starts.push_back(t);
  }
  std::vector<TrackWindow> windows;
  for (const std::int64_t s : starts) {
    const std::int64_t i = (s - first + step - 1) / step;  // first read at or past s
    windows.push_back({first + (i - 1) * step, first + i * step});
  }
  return windows;
}

// Strides of a quarter to a third of a track: a host follows no finer one.
TEST(CrossingLength, FindsTheLengthOfAZoneBetweenTheTwo) {
  const struct {
    int a, b, spt, step, tracks;
  } cases[] = {
      {1996, 1864, 1930, 434, 13},  // the zone between two places' zones
      {1368, 1140, 1216, 332, 19},  // one of two between them
      {2279, 2127, 2203, 642, 16},
      {1140, 1368, 1292, 332, 19},  // a longer track after a shorter one
  };
  for (const auto& c : cases) {
    const std::vector<TrackWindow> w =
        Windows(5000037, c.step, c.tracks, 1LL << 40, c.spt, c.spt);
    const int spt = LengthBetween(w, c.a, c.b, std::int64_t{c.tracks} * c.spt);
    // Windows a stride wide pin the length down to a stride over the tracks.
    EXPECT_LE(std::abs(spt - c.spt), c.step / (c.tracks - 1)) << c.spt;
    EXPECT_LE(std::abs(BestFittingLength(w, c.spt - 50, c.spt + 50) - c.spt),
              c.step / (c.tracks - 1))
        << c.spt;
  }
}

TEST(CrossingLength, TellsNoZoneOfItsOwnWhereTheWindowsDoNot) {
  const std::int64_t first = 7000011;
  const struct {
    const char* what;
    std::vector<TrackWindow> windows;
  } cases[] = {
      // Across the boundary of the two zones: no one length fits them all.
      {"across", Windows(first, 434, 13, first + 6 * 1996 + 100, 1996, 1864)},
      // Inside one of the two: lengths next to it fit the wide windows too.
      {"outer", Windows(first, 434, 13, 1LL << 40, 1996, 1996)},
      {"inner", Windows(first, 434, 13, 1LL << 40, 1864, 1864)},
      // Too few tracks for a length's error to show.
      {"few", Windows(first, 434, 4, 1LL << 40, 1930, 1930)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LengthBetween(c.windows, 1996, 1864, 13 * 1930), 0) << c.what;
  }
}

// A noisy host adds windows of its own: the zone's length still fits nearly
// as many as the tracks the probe crossed.
TEST(CrossingLength, WindowsANoisyHostAddsHideNoZone) {
  const std::int64_t first = 9000041;
  std::vector<TrackWindow> w = Windows(first, 434, 13, 1LL << 40, 1930, 1930);
  for (const std::int64_t at : {3, 17, 29, 41}) {
    w.push_back({first + (at - 1) * 434, first + at * 434});
  }
  std::sort(w.begin(), w.end(),
            [](const TrackWindow& x, const TrackWindow& y) { return x.high < y.high; });
  EXPECT_NEAR(LengthBetween(w, 1996, 1864, 13 * 1930), 1930, 434 / 12);
}

TEST(CrossingLength, NoLengthFromALoneWindowOrAnEmptyRange) {
  const std::vector<TrackWindow> one = {{1000, 1400}};
  EXPECT_EQ(BestFittingLength(one, 1800, 2000), 0);
  EXPECT_EQ(BestFittingLength(Windows(0, 400, 8, 1LL << 40, 1900, 1900), 2000, 1800), 0);
  EXPECT_EQ(LengthBetween(Windows(0, 400, 8, 1LL << 40, 1900, 1900), 1901, 1900, 8 * 1900),
            0);
}

}  // namespace
}  // namespace qv
