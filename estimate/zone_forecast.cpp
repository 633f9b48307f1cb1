/*
 * Extrapolates the next zone boundary from the track counts of the two zones before it, then
 * places one probe on each side of that sector, using whole-number arithmetic throughout.
 */
#include "estimate/zone_forecast.h"

#include <cstdlib>

namespace qv {

std::int64_t ForecastZoneEnd(std::int64_t first, int firstLength, std::int64_t second,
                             int secondLength, std::int64_t start, int length) {
  if (first < 0 || firstLength <= 0 || secondLength <= 0 || length <= 0 ||
      second - first < firstLength || start - second < secondLength) {
    return -1;
  }
  const std::int64_t before = (second - first) / firstLength;
  const std::int64_t tracks = (start - second) / secondLength;
  if (std::llabs(before - tracks) > 1) return -1;
  return start + tracks * length;
}

bool ForecastProbes(std::int64_t forecast, std::int64_t lo, std::int64_t hi,
                    int length, int tracks, std::int64_t* before, std::int64_t* after) {
  if (forecast < 0 || length <= 0 || tracks <= 0) return false;
  const std::int64_t span = static_cast<std::int64_t>(tracks + 1) * length;
  // With 4 tracks of 100 sectors a span is 500: a forecast of 10000 puts the probes at 9500 to
  // 9900 and 10100 to 10500.
  if (forecast - 2 * span <= lo || forecast + 2 * span >= hi) return false;
  *before = forecast - span;
  *after = forecast + length;
  return true;
}

}  // namespace qv
