// Read-ahead segments kept side by side: how many the drive keeps, and the
// reads far away that leave none of them holding a block near a pair.
#include "estimate/profiler.h"

namespace qv::profiling {

bool Profiler::FarReads(std::int64_t first, int count) {
  if (count <= 0) return true;
  if (first < r_.fromByte ||
      first + (count - 1) * kAwayBytes + device_.blockBytes() > r_.toByte ||
      !Affords(count * 2 * slowestMs_)) {
    return false;
  }
  int timed = 0;
  return device_.Strided(first, kAwayBytes, count, start_ + options_.budgetSeconds,
                         again_.data(), &timed);
}

std::int64_t Profiler::FarFrom(std::int64_t low, std::int64_t high, int count) const {
  const std::int64_t below = low - count * kAwayBytes;
  if (below >= r_.fromByte) return below;
  const std::int64_t above = high + kAwayBytes;
  return above + (count - 1) * kAwayBytes + device_.blockBytes() <= r_.toByte ? above
                                                                               : -1;
}

bool Profiler::PushOutSegments(std::int64_t low, std::int64_t high) {
  const int count = std::max(1, segments_);
  // One segment: a read far away, timed on its own as it always was.
  if (count == 1) {
    const std::int64_t away = low - kAwayBytes >= r_.fromByte ? low - kAwayBytes
                                                               : high + kAwayBytes;
    return away + device_.blockBytes() <= r_.toByte &&
           After(away, away, device_.blockBytes()) >= 0;
  }
  const std::int64_t first = FarFrom(low, high, count);
  return first >= 0 && FarReads(first, count);
}

void Profiler::CountSegments(double modalMs, double margin) {
  // A block right after a read far from every other is still held after
  // fewer misses than the drive keeps segments, and gone after as many:
  // counted by doubling, then narrowed down.
  std::int64_t next = r_.fromByte + kAwayBytes / 2;
  const auto held = [&](int misses) {
    const std::int64_t first = device_.Align(next);
    next += (misses + 1) * kAwayBytes;
    if (!FarReads(first, misses)) return -1;
    const std::int64_t last = first + misses * kAwayBytes;
    if (last + device_.blockBytes() > r_.toByte) return -1;
    const double ms = After(last, first + device_.blockBytes(), device_.blockBytes());
    if (ms < 0) return -1;
    return ms < modalMs - margin ? 1 : 0;
  };
  // Kept: `kept` segments at least, `most` at most; a read that fails
  // leaves the least known.
  int kept = 1;
  int most = kMostSegments;
  segments_ = 1;
  for (int misses = 1; misses < kMostSegments; misses *= 2) {
    const int h = held(misses);
    if (h < 0) return;
    if (h == 0) {
      most = misses;
      break;
    }
    kept = segments_ = misses + 1;
  }
  while (kept < most) {
    const int middle = kept + (most - kept + 1) / 2;
    const int h = held(middle - 1);
    if (h < 0) return;
    if (h == 1) {
      kept = segments_ = middle;
    } else {
      most = middle - 1;
    }
  }
}

}  // namespace qv::profiling
