// The most of `values` that one span of `width` holds, sorting them on the
// way: crossings or windows whose offsets from one grid of track starts lie
// that close together sit on that grid.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qv {

inline int MostWithin(std::vector<std::int64_t>& values, std::int64_t width) {
  std::sort(values.begin(), values.end());
  int best = 0;
  std::size_t end = 0;
  for (std::size_t begin = 0; begin < values.size(); ++begin) {
    end = std::max(end, begin);
    while (end < values.size() && values[end] < values[begin] + width) ++end;
    best = std::max(best, static_cast<int>(end - begin));
  }
  return best;
}

}  // namespace qv
