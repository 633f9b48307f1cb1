#include "estimate/track_rate_check.h"

namespace qv {

double MediaMBps(const ProbePeriod& period) {
  return period.fits() ? period.trackSectors() * 512.0 * period.rpm() / 60 / 1e6 : 0;
}

bool RateBeliesTrack(double mbps, const ProbePeriod& period) {
  const double media = MediaMBps(period);
  return mbps > 0 && media > 0 && mbps > media * (1 + kRateAboveMediaShare);
}

}  // namespace qv
