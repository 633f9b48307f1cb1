#include "estimate/head_track_start.h"

#include "estimate/head_tracks.h"

namespace qv {

HeadTrack CylinderTrackNear(const std::vector<int>& lengths, std::int64_t pinned,
                            std::int64_t sector, std::int64_t firstSector) {
  HeadTrack t;
  const std::int64_t cylinder = CylinderLength(lengths);
  if (lengths.empty() || cylinder < 1 || pinned < 0) return t;
  // Whole cylinders from the pinned start, down to the one holding `sector`
  // on either side of it.
  std::int64_t k = (sector - pinned) / cylinder;
  if (sector < pinned && (sector - pinned) % cylinder != 0) --k;
  t.start = pinned + k * cylinder;
  // A start before the zone's first sector lies on the zone before, whose
  // tracks are of other lengths.
  if (t.start < firstSector) t.start += cylinder;
  t.length = lengths[0];
  return t;
}

}  // namespace qv
