// Heads of their own track lengths whose paces lie too close together for
// the reads' mode to tell apart (many heads, a few per cent apart) still
// show themselves track by track: each track's mean interval repeats every
// cylinder and differs from those of the other heads in it.
#pragma once

#include <vector>

namespace qv {

// The number of heads (2 and up) that the mean intervals of consecutive
// tracks repeat after, `paces[t]` that of track t or 0 where unknown: the
// smallest number whose repeats agree far better than the tracks within one
// cylinder do, seen at least twice. 0 when no such number shows.
int HeadsOfTrackPaces(const std::vector<double>& paces);

}  // namespace qv
