#include "estimate/straddled_stride.h"

#include <cmath>
#include <cstdlib>

namespace qv {

namespace {

// A read at the stride's passage, or at that and a turn, within this share
// of the passage.
constexpr double kNearPassage = 0.3;
// Each kind holds at least this share of the reads.
constexpr double kLeastKindShare = 0.15;

}  // namespace

bool StraddlesTheHost(const double* ms, int count, int step, const ProbePeriod& known) {
  // Only behind a host slower than the known probe's passage: its reads
  // waited turns, and so will the finer strides that follow.
  if (!known.fits() || known.turnsWaited == 0 || count <= 0) return false;
  const double passage = known.periodMs * std::abs(step) / known.trackSectors();
  int inTime = 0;
  int waited = 0;
  for (int i = 0; i < count; ++i) {
    inTime += std::fabs(ms[i] - passage) <= kNearPassage * passage;
    waited += std::fabs(ms[i] - known.periodMs - passage) <= kNearPassage * passage;
  }
  return inTime >= kLeastKindShare * count && waited >= kLeastKindShare * count;
}

}  // namespace qv
