// The middle of a sample, the upper of the two middles when the count is
// even: what most reads took, whatever a stall or a crossing added to a few.
#pragma once

#include <algorithm>
#include <vector>

namespace qv {

inline double UpperMedian(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

}  // namespace qv
