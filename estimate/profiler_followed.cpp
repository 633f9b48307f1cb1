// Behind a host that waits turns, a step it follows on the shorter tracks
// of a boundary, or of heads of lengths of their own, takes less of a turn
// on the longer ones: their reads may wait turns and show windows that are
// no crossings.
#include "estimate/followed_stride.h"
#include "estimate/profiler.h"

namespace qv::profiling {

ProbePeriod Profiler::FollowedProbe(std::int64_t offset, std::int64_t step,
                                    std::int64_t tracks, int spt, int longest,
                                    std::int64_t* strideSectors, int* reads,
                                    std::int64_t* taken, bool outvote) {
  *taken = step;
  const ProbePeriod p = Probe(offset, step, tracks, spt, strideSectors, reads, -1, outvote);
  const std::int64_t onLongest = std::llround(followedShare_ * longest);
  if (!turnWaiting_ || onLongest <= step || *reads <= kSkippedReads) return p;
  // More than one in twenty, where a jitter's now and then stays below; a
  // host that stalls reads makes one in ten wait, whatever the step.
  const int within = *reads - kSkippedReads;
  const int waited = ReadsThatWaitedATurn(ms_.data() + kSkippedReads, within, periodMs_);
  if (20 * waited <= within || (stalls_ && 5 * waited <= within)) return p;
  *taken = onLongest;
  return Probe(offset, onLongest, tracks, spt, strideSectors, reads, -1, outvote);
}

}  // namespace qv::profiling
