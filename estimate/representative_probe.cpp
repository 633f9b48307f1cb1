/*
 * Picks one stride index to stand for a zone, by nearness to a target speed where there is one and
 * by read count otherwise.
 */
#include "estimate/representative_probe.h"

#include <cmath>

namespace qv {

namespace {

int NearestSuccess(const ZoneStrides& strides, double target) {
  int best = -1;
  for (int i = 0; i < strides.count; ++i) {
    const double rpm = strides.stride[i].rpm;
    // A speed of 0 or less marks a failed stride, which must not compete on distance.
    if (rpm <= 0) continue;
    if (best < 0 ||
        std::fabs(rpm - target) < std::fabs(strides.stride[best].rpm - target)) {
      best = i;
    }
  }
  return best;
}

double MeanSuccessfulRpm(const ZoneStrides& strides) {
  double sum = 0;
  int n = 0;
  for (int i = 0; i < strides.count; ++i) {
    if (strides.stride[i].rpm > 0) {
      sum += strides.stride[i].rpm;
      ++n;
    }
  }
  return n > 0 ? sum / n : 0;
}

}  // namespace

int RepresentativeStride(const ZoneStrides& strides, double central,
                         const std::vector<int>& readCounts) {
  // Without a central value, speeds of 7190, 7200 and 7240 give a mean of 7210, so the stride at
  // 7200 is chosen.
  const double target = central > 0 ? central : MeanSuccessfulRpm(strides);
  if (target > 0) return NearestSuccess(strides, target);
  int best = -1;
  // Bounded by both lengths, so a shorter readCounts is not overrun.
  for (int i = 0; i < strides.count && i < static_cast<int>(readCounts.size());
       ++i) {
    if (readCounts[i] > 0 && (best < 0 || readCounts[i] > readCounts[best])) {
      best = i;
    }
  }
  return best;
}

}  // namespace qv
