// Where two zones' lengths fit a short probe alike, their grids meet again
// every so many tracks, and a probe near such a meeting inside the next zone
// lies on the outer zone's grid as well: a bound set there lies past the
// boundary by whole meetings. Halfway back to the meeting before it the two
// grids lie farthest apart, and a probe there tells the zones apart.
#include "estimate/profiler.h"

#include <numeric>

namespace qv::profiling {

bool Profiler::BoundMayLieAtAnotherMeeting(std::int64_t lo, int a, int b, int tracks) {
  Step charged(*this, "another meeting");
  const TrackGrid outer = GridOf(a, lo, true);
  if (!outer.known()) return false;
  const std::int64_t step = StepFor(std::min(a, b), std::max(a, b));
  if (static_cast<std::int64_t>(tracks - 1) * std::abs(a - b) >= step) return false;
  const std::int64_t meetings = std::lcm<std::int64_t>(a, b);
  const std::int64_t at = device_.Align((lo / kSectorBytes - meetings / 2) * kSectorBytes);
  // Nearer the outer zone's place than a meeting, no other lies between.
  if (at / kSectorBytes <= outer.origin) return false;
  std::int64_t stride = 0;
  std::int64_t probeStep = 0;
  int reads = 0;
  BoundaryProbe(at, a, b, tracks, &stride, &reads, &probeStep);
  const std::vector<TrackWindow> windows =
      reads > kSkippedReads
          ? CrossingWindows(ms_.data(), reads, kSkippedReads, at / kSectorBytes, stride)
          : std::vector<TrackWindow>{};
  // A probe that shows too few tracks leaves the bound in doubt.
  if (static_cast<int>(windows.size()) < kClassifyTracks / 2) return true;
  return WindowsOnGrid(windows, outer) <
         kLeastFittingShare * Crossings(windows.size(), reads, stride, std::max(a, b));
}

}  // namespace qv::profiling
