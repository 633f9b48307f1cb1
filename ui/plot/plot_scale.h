// Scales from data values to picture coordinates, and round tick values.
#pragma once

#include <vector>

namespace qv::plot {

// A closed range of data values; empty until a finite value is included.
struct ValueRange {
  double lo = 0;
  double hi = 0;
  bool empty = true;

  void Include(double value);  // not finite values are ignored
  // Widened by `fraction` of its width on both sides, and to at least
  // `minimumWidth` around its middle.
  ValueRange Padded(double fraction, double minimumWidth) const;
};

// Maps [domainLo, domainHi] linearly onto [rangeLo, rangeHi] (the picture's
// y grows downwards, so a y scale has rangeLo at the bottom of its frame).
class LinearScale {
 public:
  LinearScale(double domainLo, double domainHi, double rangeLo, double rangeHi);
  double operator()(double value) const;
  // The value clamped to the domain first: a point outside the frame is
  // drawn at its edge.
  double Clamped(double value) const;
  double domainLo() const { return domainLo_; }
  double domainHi() const { return domainHi_; }

 private:
  double domainLo_, domainHi_, rangeLo_, rangeHi_;
};

// About `count` round values (steps of 1, 2 or 5 times a power of ten)
// inside [lo, hi].
std::vector<double> NiceTicks(double lo, double hi, int count);

// The number of decimals that tells ticks `step` apart.
int TickDecimals(const std::vector<double>& ticks);

}  // namespace qv::plot
