/*
 * Does the arithmetic behind the axes and draws nothing itself. A ValueRange gathers the data and
 * may be padded, a LinearScale maps its ends to picture units, and NiceTicks with TickDecimals
 * chooses round values and their labels for the same ends.
 */
#include "ui/plot/plot_scale.h"

#include <algorithm>
#include <cmath>

namespace qv::plot {

void ValueRange::Include(double value) {
  // A NaN or an infinity as an end of the range would spoil each coordinate scaled from it.
  if (!std::isfinite(value)) return;
  if (empty) {
    lo = hi = value;
    empty = false;
    return;
  }
  lo = std::min(lo, value);
  hi = std::max(hi, value);
}

// [100, 200] with fraction 0.04 becomes [96, 204]. `empty` is carried over as it is.
ValueRange ValueRange::Padded(double fraction, double minimumWidth) const {
  ValueRange r = *this;
  const double pad = (hi - lo) * fraction;
  r.lo -= pad;
  r.hi += pad;
  if (r.hi - r.lo < minimumWidth) {
    const double middle = (r.lo + r.hi) / 2;
    r.lo = middle - minimumWidth / 2;
    r.hi = middle + minimumWidth / 2;
  }
  return r;
}

// A domain without width, or a reversed one, becomes one unit wide, [5, 5] turning into [5, 6], so
// that the mapping does not divide by zero.
LinearScale::LinearScale(double domainLo, double domainHi, double rangeLo,
                         double rangeHi)
    : domainLo_(domainLo),
      domainHi_(domainHi > domainLo ? domainHi : domainLo + 1),
      rangeLo_(rangeLo),
      rangeHi_(rangeHi) {}

double LinearScale::operator()(double value) const {
  return rangeLo_ +
         (value - domainLo_) / (domainHi_ - domainLo_) * (rangeHi_ - rangeLo_);
}

double LinearScale::Clamped(double value) const {
  return (*this)(std::clamp(value, domainLo_, domainHi_));
}

namespace {

// Rounds the raw step up: [0, 470] with count 8 gives 58.75, which is above 50 and so becomes 100,
// for the five ticks 0 to 400.
double NiceStep(double lo, double hi, int count) {
  const double raw = (hi - lo) / std::max(count, 1);
  // Written as a negation so that NaN is caught too.
  if (!(raw > 0) || !std::isfinite(raw)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (raw <= factor * power) return factor * power;
  }
  return 10 * power;
}

}  // namespace

std::vector<double> NiceTicks(double lo, double hi, int count) {
  std::vector<double> ticks;
  if (!std::isfinite(lo) || !std::isfinite(hi) || hi <= lo) return ticks;
  const double step = NiceStep(lo, hi, count);
  // Multiplies instead of adding up steps, so rounding errors do not pile up; the small slack
  // keeps a last tick that rounding puts just above hi.
  for (double k = std::ceil(lo / step); k * step <= hi + step * 1e-9; ++k) {
    // Turns a negative zero, which ceil gives for a lo slightly below 0, into 0; printf would show
    // "-0".
    ticks.push_back(k * step == 0 ? 0 : k * step);
  }
  return ticks;
}

int TickDecimals(const std::vector<double>& ticks) {
  if (ticks.size() < 2) return 0;
  // The first gap stands for all, as NiceTicks spaces evenly. A step of 0.25 becomes whole at 25,
  // hence 2 decimals; the search ends at 4.
  const double step = ticks[1] - ticks[0];
  int decimals = 0;
  while (decimals < 4 &&
         std::fabs(step * std::pow(10.0, decimals) -
                   std::round(step * std::pow(10.0, decimals))) > 1e-6) {
    ++decimals;
  }
  return decimals;
}

}  // namespace qv::plot
