#include "estimate/head_block_period.h"

#include <cstdlib>
#include <numeric>

namespace qv {

namespace {

bool WithinBlock(const std::vector<std::int64_t>& lengths, std::size_t apart,
                 std::int64_t block) {
  for (std::size_t i = 0; i + apart < lengths.size(); ++i) {
    if (std::llabs(lengths[i + apart] - lengths[i]) > block) return false;
  }
  return true;
}

}  // namespace

std::size_t HeadsWithinBlock(const std::vector<std::int64_t>& lengths, std::int64_t block) {
  // Starts pinned to the sector show no drift; nor do tracks of one length
  // many heads.
  if (block < 2 || WithinBlock(lengths, 1, block)) return 0;
  for (std::size_t heads = 2; 2 * heads <= lengths.size(); ++heads) {
    if (WithinBlock(lengths, heads, block)) return heads;
  }
  return 0;
}

std::size_t BlockDriftPeriod(const std::vector<std::int64_t>& lengths, std::int64_t block) {
  const std::size_t heads = HeadsWithinBlock(lengths, block);
  if (heads == 0) return 0;
  for (std::int64_t cylinders = 1; cylinders <= block; cylinders *= 2) {
    const std::size_t period = heads * static_cast<std::size_t>(cylinders);
    if (period + heads > lengths.size()) break;
    bool repeats = true;
    for (std::size_t i = 0; i + period < lengths.size() && repeats; ++i) {
      repeats = lengths[i + period] == lengths[i];
    }
    if (!repeats) continue;
    const std::int64_t sum =
        std::accumulate(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(period),
                        std::int64_t{0});
    // The cylinder's sectors past whole blocks come round to a block after
    // block / gcd cylinders: a repetition after fewer is the probe's chance.
    const std::int64_t past = (sum / cylinders) % block;
    if (block / std::gcd(past, block) == cylinders) return period;
  }
  return 0;
}

std::size_t CylindersOf(const std::vector<int>& lengths, std::int64_t block) {
  const std::size_t heads =
      HeadsWithinBlock(std::vector<std::int64_t>(lengths.begin(), lengths.end()), block);
  return heads > 0 ? lengths.size() / heads : 1;
}

}  // namespace qv
