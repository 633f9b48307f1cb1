#include "estimate/caught_read.h"

#include <algorithm>
#include <vector>

namespace qv {

CaughtRead FindCaughtRead(const UnitTime& timeAt, int units, double periodMs,
                          int finest) {
  CaughtRead r;
  if (units < 2 || periodMs <= 0) return r;
  finest = std::max(finest, 1);
  int low = 0;
  int high = units;
  double lowMs = timeAt(low);
  const double first = lowMs;
  double highMs = -1;
  ++r.reads;
  if (lowMs < 0) return r;
  const double unitMs = periodMs / units;
  // A drop lies in (low, high]: the time at the middle fell a turn below
  // the rise from the low end when it crossed it; jitter never comes near
  // half a turn.
  while (high - low > finest) {
    const int middle = low + (high - low) / 2;
    const double ms = timeAt(middle);
    ++r.reads;
    if (ms < 0) return r;
    if (ms < lowMs + (middle - low) * unitMs - periodMs / 2) {
      high = middle;
      highMs = ms;
    } else {
      low = middle;
      lowMs = ms;
    }
  }
  r.ok = true;
  if (highMs < 0) {
    // The drop lies at the track's end, one turn after the start: the first
    // unit waited no more than the rest of the way.
    r.unit = 0;
    r.readMs = first;
    r.ms = first - 0.5 * (high - low) * unitMs;
    return r;
  }
  r.unit = high;
  r.readMs = highMs;
  r.ms = highMs - 0.5 * (high - low) * unitMs;
  return r;
}

int FirstCaughtUnit(const UnitTime& timeAt, int most, double periodMs) {
  int low = 0;  // waits, or none tried
  int high = most + 1;
  while (high - low > 1) {
    const int middle = low + (high - low) / 2;
    const double ms = timeAt(middle);
    if (ms < 0) return 0;
    if (ms < periodMs / 2) {
      high = middle;
    } else {
      low = middle;
    }
  }
  return high;
}

double MeanFirstCaughtUnit(const UnitTime& timeAt, int from, int most,
                           double periodMs, int repeats) {
  std::vector<int> found;
  for (int k = 0; k < repeats; ++k) {
    int u = std::clamp(from, 1, most);
    double ms = timeAt(u);
    if (ms < 0) return 0;
    if (ms < periodMs / 2) {
      for (; u > 1; --u) {
        ms = timeAt(u - 1);
        if (ms < 0) return 0;
        if (ms >= periodMs / 2) break;
      }
    } else {
      do {
        if (++u > most) break;
        ms = timeAt(u);
        if (ms < 0) return 0;
      } while (ms >= periodMs / 2);
    }
    found.push_back(u);
  }
  if (found.empty()) return 0;
  std::sort(found.begin(), found.end());
  const std::size_t trim = found.size() >= 4 ? 1 : 0;
  double sum = 0;
  for (std::size_t i = trim; i + trim < found.size(); ++i) sum += found[i];
  return sum / static_cast<double>(found.size() - 2 * trim);
}

double UnstalledMs(double first, double again, double stallMs) {
  return again >= 0 && again < first - stallMs ? again : first;
}

}  // namespace qv
