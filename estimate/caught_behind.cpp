#include "estimate/caught_behind.h"

#include <algorithm>
#include <cstdlib>

#include "probe/upper_median.h"

namespace qv {

int FirstCaughtBehind(const UnitTime& timeAt, int most, double periodMs) {
  const int u = FirstCaughtUnit(timeAt, most, periodMs);
  return u > 1 && u <= most ? u : 0;
}

double TurnBehind(const std::vector<BehindRead>& reads, int unit, double unitMs,
                  double periodMs, int near) {
  std::vector<double> caught;
  std::vector<double> waited;
  for (const BehindRead& r : reads) {
    if (r.ms < 0 || std::abs(r.unit - unit) > near) continue;
    const double atUnit = r.ms - (r.unit - unit) * unitMs;
    (r.ms < periodMs / 2 ? caught : waited).push_back(atUnit);
  }
  if (caught.empty() || waited.empty()) return -1;
  return UpperMedian(waited) - UpperMedian(caught);
}

}  // namespace qv
