// Track starts in a zone whose heads each have a track length of their
// own: a cylinder holds the sum of the heads' lengths, so one track start
// pinned down and the lengths in the order met from it give the start of
// that head's track on every cylinder of the zone.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

struct HeadTrack {
  std::int64_t start = -1;  // sector; -1: none
  int length = 0;           // the track's sectors
};

// The start of lengths[0]'s track on the cylinder holding `sector`, or on
// the next one where that start lies before `firstSector` (the zone's
// first sector); `pinned` is a start of such a track. All in 512-byte
// sectors. None for no lengths.
HeadTrack CylinderTrackNear(const std::vector<int>& lengths, std::int64_t pinned,
                            std::int64_t sector, std::int64_t firstSector);

}  // namespace qv
