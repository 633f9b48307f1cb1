// A track start where a grid puts it, confirmed rather than searched for.
// A pair of reads from block `at`, `stride` sectors apart, crosses a track
// start when one lies past the first read up to the second; a bisection of
// a crossing's window ends on two neighbouring pairs, the one that does
// not cross and the one that does, and the start is the second's far end.
// Where the grid of starts pinned down already (one start, the zone's
// length) puts a start in the window, those two pairs alone tell it.
#pragma once

#include <cstdint>
#include <functional>

namespace qv {

// The block whose pair ends on the grid's start in the window of the
// crossing between the pairs from blocks (low - stride) / block and
// low / block; -1 when the grid puts none there.
std::int64_t GridPair(std::int64_t low, std::int64_t stride, std::int64_t block,
                      std::int64_t gridStart, std::int64_t spt);

// That start (at * block + stride) once `crosses` (1: the pair from a
// block crosses, 0: it does not, -1: a read failed) says so of that pair
// and not of the one before; -1 otherwise, the bisection's to look for.
std::int64_t ConfirmedGridStart(std::int64_t low, std::int64_t stride, std::int64_t block,
                                std::int64_t gridStart, std::int64_t spt,
                                const std::function<int(std::int64_t)>& crosses);

}  // namespace qv
