/*
 * Tests whether the nearest seek outlasts the next-track step by the required drops plus a margin
 * for noise.
 */
#include "estimate/band_fold_reach.h"

#include <algorithm>
#include <cmath>

namespace qv {

bool FoldWouldShow(double nextMs, double nextSpreadMs, double nearestMs,
                   double nearestSpreadMs, double leastDropMs, double leastDropShare,
                   double sigmas, double folds) {
  const double drop = std::max(leastDropMs, leastDropShare * nearestMs);
  // The spreads combine as independent errors: 0.3 and 0.4 ms count as 0.5 ms.
  return nearestMs - nextMs >
         folds * drop + sigmas * std::hypot(nextSpreadMs, nearestSpreadMs);
}

}  // namespace qv
