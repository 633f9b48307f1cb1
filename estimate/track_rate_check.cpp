#include "estimate/track_rate_check.h"

namespace qv {

namespace {

// Track length (mean, in 512-byte sectors) x 512 x rpm / 60, in 10^6 bytes
// per second; 0 where the period does not fit.
double MediaMBps(const ProbePeriod& period) {
  return period.fits() ? period.trackSectors() * 512.0 * period.rpm() / 60 / 1e6 : 0;
}

}  // namespace

bool RateBeliesTrack(double mbps, const ProbePeriod& period) {
  const double media = MediaMBps(period);
  return mbps > 0 && media > 0 && mbps > media * (1 + kRateAboveMediaShare);
}

}  // namespace qv
