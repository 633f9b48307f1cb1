// Whether one length pinned down to the block stands for every head.
#include "estimate/profiler.h"

namespace qv::profiling {

TrackPaces Profiler::TrackPacesOf(std::int64_t stride, int reads,
                                  const ProfilePlace& place) const {
  const ProbePeriod& p = place.period;
  const double length = p.sectorsPerTrack;
  // A read within a track takes turns x T + stride x T / length.
  const double sectorMs = static_cast<double>(stride) * p.periodMs / (length * length);
  const double margin = std::max(kLeastCrossingMs, 0.05 * p.modalMs);
  return JudgeTrackPaces(ms_.data(), reads, kSkippedReads, p.modalMs, margin, sectorMs);
}

}  // namespace qv::profiling
