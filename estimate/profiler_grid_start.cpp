// A track start where the starts pinned down already put it: the two pairs
// of reads that a bisection would end on tell it (ConfirmedGridStart).
#include "estimate/profiler.h"

#include "estimate/grid_start.h"

namespace qv::profiling {

std::int64_t Profiler::StartOnGrid(std::int64_t low, std::int64_t stride, double modalMs,
                                   bool followed, std::int64_t gridStart,
                                   std::int64_t spt) {
  const std::int64_t start =
      ConfirmedGridStart(low, stride, BlockSectors(), gridStart, spt, [&](std::int64_t at) {
        return PairCrosses(at, stride, modalMs, followed);
      });
  return start >= 0 ? start : TrackStart(low, stride, modalMs, followed);
}

}  // namespace qv::profiling
