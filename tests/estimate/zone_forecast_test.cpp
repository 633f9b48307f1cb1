// Forecasts of a zone's end from the two before it, and the probes that
// test one, on hand-made sectors.
#include "estimate/zone_forecast.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ZoneForecast, EndsAsManyTracksOnAsTheTwoZonesBefore) {
  // Zones of 50 tracks of 110 and 100 sectors, then one of 90.
  const std::int64_t second = 1000 + 50 * 110;
  const std::int64_t start = second + 50 * 100;
  const struct {
    std::int64_t first;
    int firstLength;
    std::int64_t second;
    int secondLength;
    std::int64_t start;
    int length;
    std::int64_t end;
  } cases[] = {
      {1000, 110, second, 100, start, 90, start + 50 * 90},
      {1000, 110, second, 100, start + 99, 90, start + 99 + 50 * 90},  // a part track
      {1000 + 110, 110, second, 100, start, 90, start + 50 * 90},      // one track fewer
      {1000 + 220, 110, second, 100, start, 90, -1},  // two fewer: not alike
      {1000, 110, second, 100, start + 200, 90, -1},  // two more
      {-1, 110, second, 100, start, 90, -1},          // the first unknown
      {1000, 0, second, 100, start, 90, -1},          // a length unknown
      {1000, 110, second, 0, start, 90, -1},
      {1000, 110, second, 100, start, 0, -1},
      {1000, 110, 1050, 100, 1100, 90, -1},  // less than a track
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ForecastZoneEnd(c.first, c.firstLength, c.second, c.secondLength, c.start,
                              c.length),
              c.end)
        << c.first << " " << c.second << " " << c.start;
  }
}

TEST(ZoneForecast, ProbesLieATrackEitherSideOnlyWellInside) {
  // Probes of 6 tracks of 100 sectors: a span of 700 with the track after.
  const struct {
    std::int64_t forecast;
    std::int64_t lo;
    std::int64_t hi;
    bool inside;
  } cases[] = {
      {100000, 0, 200000, true},
      {100000, 100000 - 1400, 200000, false},  // too near lo
      {100000, 100000 - 1401, 200000, true},
      {100000, 0, 100000 + 1400, false},  // too near hi
      {-1, 0, 200000, false},             // no forecast
  };
  for (const auto& c : cases) {
    std::int64_t before = -1;
    std::int64_t after = -1;
    EXPECT_EQ(ForecastProbes(c.forecast, c.lo, c.hi, 100, 6, &before, &after), c.inside)
        << c.forecast << " in " << c.lo << ".." << c.hi;
    if (c.inside) {
      EXPECT_EQ(before, c.forecast - 700);
      EXPECT_EQ(after, c.forecast + 100);
    }
  }
}

}  // namespace
}  // namespace qv
