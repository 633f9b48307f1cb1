// Where the next zone boundary is likely: zones of a disk often hold the
// same number of tracks each, so the zone just entered is expected to end
// as many tracks on as each of the two before it held. A forecast only chooses
// where a probe looks first; the probes still decide.
#pragma once

#include <cstdint>

namespace qv {

// The sector where the zone of `length`-sector tracks that begins at
// `start` ends, when the two zones before it, begun at `first` and at
// `second` with tracks of `firstLength` and `secondLength`, held as many
// tracks each, to one: this one is taken to hold as many. -1 when either is
// unknown, holds less than a track, or they differ.
std::int64_t ForecastZoneEnd(std::int64_t first, int firstLength, std::int64_t second,
                             int secondLength, std::int64_t start, int length);

// The sectors of the two probes of `tracks` tracks each that test a
// forecast boundary: one ending a track before it, one beginning a track
// after it. False when they would not lie strictly inside (lo, hi) with a
// probe's length to spare either side, where halving serves as well.
bool ForecastProbes(std::int64_t forecast, std::int64_t lo, std::int64_t hi,
                    int length, int tracks, std::int64_t* before, std::int64_t* after);

}  // namespace qv
