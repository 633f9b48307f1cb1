// Where a boundary's fit leaves the order of the inner zone's heads open
// (lengths that differ by less than its windows are wide fit in either
// order), the places inside the zone tell it: each met the heads' lengths
// from a track start pinned down, a whole number of tracks from the zone's
// first sector.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

// The heads' lengths in the order of the heads of a zone whose first
// sector, a cylinder's, is `zoneStart`: `met[i]` in the order met from the
// track start `starts[i]` of a place inside. Empty where no place tells,
// two tell different orders, or a start lies at none of the zone's tracks.
std::vector<int> HeadOrderFromPlaces(const std::vector<std::vector<int>>& met,
                                     const std::vector<std::int64_t>& starts,
                                     std::int64_t zoneStart);

}  // namespace qv
