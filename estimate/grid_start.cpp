#include "estimate/grid_start.h"

namespace qv {

std::int64_t GridPair(std::int64_t low, std::int64_t stride, std::int64_t block,
                      std::int64_t gridStart, std::int64_t spt) {
  const std::int64_t lo = (low - stride) / block;  // its pair does not cross
  const std::int64_t hi = low / block;             // its pair crosses
  const std::int64_t first = lo * block + stride;  // the end of lo's pair
  if (lo < 0 || gridStart < 0 || spt <= 0 || block <= 0 || first < gridStart) return -1;
  // The grid's first start past lo's pair, and the first pair that reaches it.
  const std::int64_t start = gridStart + ((first - gridStart) / spt + 1) * spt;
  const std::int64_t at = (start - stride + block - 1) / block;
  return at > lo && at <= hi ? at : -1;
}

std::int64_t ConfirmedGridStart(std::int64_t low, std::int64_t stride, std::int64_t block,
                                std::int64_t gridStart, std::int64_t spt,
                                const std::function<int(std::int64_t)>& crosses) {
  const std::int64_t at = GridPair(low, stride, block, gridStart, spt);
  if (at < 0 || crosses(at) != 1 || crosses(at - 1) != 0) return -1;
  return at * block + stride;
}

}  // namespace qv
