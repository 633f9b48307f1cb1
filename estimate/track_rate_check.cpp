#include "estimate/track_rate_check.h"

namespace qv {

double MediaMBps(const ProbePeriod& period) {
  return period.fits() ? period.trackSectors() * 512.0 * period.rpm() / 60 / 1e6 : 0;
}

bool RateBeliesTrack(double mbps, const ProbePeriod& period, bool hostFollows) {
  const double media = MediaMBps(period);
  if (mbps <= 0 || media <= 0) return false;
  return mbps > media * (1 + kRateAboveMediaShare) ||
         (hostFollows && mbps < kLeastMediaShare * media);
}

}  // namespace qv
