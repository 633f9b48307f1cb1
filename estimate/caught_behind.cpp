/*
 * Finds where reads behind a lead start to be caught, and measures the turn from the gap between
 * caught and waiting reads near that place. Times below half a period count as caught, the others
 * as having waited.
 */
#include "estimate/caught_behind.h"

#include <cmath>
#include <cstdlib>

#include "probe/upper_median.h"

namespace qv {

int FirstCaughtBehind(const UnitTime& timeAt, int most, double periodMs) {
  // The search yields most + 1 when no read was caught, which the range test turns into 0.
  const int u = FirstCaughtUnit(timeAt, most, periodMs);
  return u > 1 && u <= most ? u : 0;
}

BehindTurn TurnBehind(const std::vector<BehindRead>& reads, int unit, double unitMs,
                      double periodMs, int near) {
  std::vector<double> caught;
  std::vector<double> waited;
  for (const BehindRead& r : reads) {
    if (r.ms < 0 || std::abs(r.unit - unit) > near) continue;
    // At 0.1 ms a unit, a read of 1.5 ms at unit 12 counts as 1.3 ms at unit 10.
    const double atUnit = r.ms - (r.unit - unit) * unitMs;
    (r.ms < periodMs / 2 ? caught : waited).push_back(atUnit);
  }
  BehindTurn t;
  if (caught.empty() || waited.empty()) return t;
  t.turnMs = UpperMedian(waited) - UpperMedian(caught);
  if (caught.size() > 1) {
    double sum = 0;
    for (const double c : caught) sum += c;
    const double mean = sum / static_cast<double>(caught.size());
    double squares = 0;
    for (const double c : caught) squares += (c - mean) * (c - mean);
    // Two completions, the lead's and its own, move each one.
    t.noiseMs = std::sqrt(squares / static_cast<double>(caught.size() - 1) / 2);
  }
  return t;
}

}  // namespace qv
