// The two roundings of the sweep and the report.
#pragma once

namespace qv {

// x + 0.5 truncated towards zero: half-way values of non-negative x go up.
inline int Nearest(double x) { return static_cast<int>(x + 0.5); }

// Bytes per second to MB/s with 0.1 resolution.
inline double Tenths(double bytesPerSecond) {
  return Nearest(bytesPerSecond * 0.00001) * 0.1;
}

}  // namespace qv
