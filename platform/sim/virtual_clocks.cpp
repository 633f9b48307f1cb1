/*
 * Computes each clock reading afresh from virtual time, keeping no state between calls.
 */
#include "platform/sim/virtual_clocks.h"

#include <algorithm>
#include <cmath>

#include "platform/file_time.h"

namespace qv::sim {

std::uint32_t MillisecondClock(std::int64_t now, std::uint32_t start,
                               double rate) {
  // At rate 1.0, 25000 ticks make 2.5, floored to 2.
  const double elapsed =
      std::floor(std::max(0.0, static_cast<double>(now) * rate / 10000));
  // Narrowing through 64 bits wraps modulo 2^32; a direct conversion of too large a double would
  // be undefined.
  return start + static_cast<std::uint32_t>(static_cast<std::uint64_t>(elapsed));
}

SystemTime WallClock(std::int64_t now, const ClockSettings& settings) {
  std::uint64_t start = 0;
  if (!CalendarToFileTime(settings.systemStart, &start)) start = 0;
  const double elapsed =
      std::floor(std::max(0.0, static_cast<double>(now) * settings.systemRate));
  return FileTimeToCalendar(start + static_cast<std::uint64_t>(elapsed));
}

}  // namespace qv::sim
