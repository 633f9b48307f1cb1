/*
 * Compares the track length a new start closes with the one `heads` tracks earlier.
 */
#include "estimate/head_row.h"

#include <cstdlib>

namespace qv {

bool BreaksHeads(const std::vector<std::int64_t>& row, std::int64_t start,
                 std::size_t heads, std::int64_t tolerance) {
  const std::size_t n = row.size();
  // With fewer than heads + 1 starts, the unsigned index n - heads - 1 would wrap.
  if (heads < 2 || n < heads + 1) return false;
  const std::int64_t length = start - row[n - 1];
  const std::int64_t same = row[n - heads] - row[n - heads - 1];
  return std::llabs(length - same) >= tolerance;
}

}  // namespace qv
