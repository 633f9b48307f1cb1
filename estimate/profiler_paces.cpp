// Whether one length pinned down to the block stands for every head.
#include "estimate/profiler.h"

namespace qv::profiling {

TrackPaces Profiler::TrackPacesOf(std::int64_t stride, int reads,
                                  const ProfilePlace& place, double* errorMs) const {
  const ProbePeriod& p = place.period;
  const double length = p.sectorsPerTrack;
  // A read within a track takes turns x T + stride x T / length.
  const double sectorMs = static_cast<double>(stride) * p.periodMs / (length * length);
  const double margin = std::max(kLeastCrossingMs, 0.05 * p.modalMs);
  return JudgeTrackPaces(ms_.data(), reads, kSkippedReads, p.modalMs, margin, sectorMs,
                         errorMs);
}

std::vector<int> Profiler::HeadsByPaces(std::int64_t offset, std::int64_t stride,
                                        int reads, double errorMs,
                                        const ProfilePlace& place) const {
  const ProbePeriod& p = place.period;
  const double margin = std::max(kLeastCrossingMs, 0.05 * p.modalMs);
  const std::vector<double> paces =
      PacesByTrack(ms_.data(), reads, kSkippedReads, p.modalMs, margin);
  // Track k begins in the window of the k-th read that stood apart.
  std::vector<int> crossings;
  for (int j = kSkippedReads; j < reads; ++j) {
    if (std::fabs(ms_[j] - p.modalMs) > margin) crossings.push_back(j);
  }
  const std::int64_t first = offset / kSectorBytes;
  std::vector<TrackStartAt> starts;
  for (const std::int64_t s : exactStarts_) {
    const std::int64_t j = (s - first + stride - 1) / stride;
    const auto c = std::find(crossings.begin(), crossings.end(), j);
    if (c != crossings.end()) {
      starts.push_back({static_cast<int>(c - crossings.begin()) + 1, s});
    }
  }
  const std::vector<int> lengths =
      HeadsFromPaces(paces, errorMs, starts, p.sectorsPerTrack,
                     static_cast<int>(BlockSectors()), (kHeadStarts - 1) / 2);
  if (lengths.empty() || starts.front().sector != place.trackStart) return {};
  // From the head of the track that the place's start begins.
  const std::size_t heads = lengths.size();
  const std::size_t from = static_cast<std::size_t>(starts.front().track) % heads;
  std::vector<int> ordered;
  for (std::size_t h = 0; h < heads; ++h) ordered.push_back(lengths[(from + h) % heads]);
  return ordered;
}

}  // namespace qv::profiling
