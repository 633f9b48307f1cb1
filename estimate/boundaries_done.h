// How far the search for zone boundaries has come at a place of the range.
// Zones step their track length by about alike from one to the next, and
// the inner ones hold fewer bytes: the share of the range's bytes before a
// place overstates the share of its boundaries there. The share of the fall
// of the track length from the range's first place to its last, up to the
// length at the place (between the places around it, in proportion), counts
// them better; the lesser of the two is taken.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

struct PlacedLength {
  std::int64_t offset = 0;  // bytes
  int sectorsPerTrack = 0;
};

// `lengths`: the places that showed a length, in the order of the range;
// 0 or less before the range's first byte.
double BoundariesDone(const std::vector<PlacedLength>& lengths, std::int64_t fromByte,
                      std::int64_t toByte, std::int64_t offset);

}  // namespace qv
