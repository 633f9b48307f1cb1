#include "estimate/followed_stride.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv {

namespace {

// The least share lies anywhere above the one seen waiting, and a step just
// above it still waits in a read of ten as the drive's time varies: a step
// this much coarser, then the next if that one waits too.
constexpr double kFloorMargin = 1.6;

double Share(std::int64_t stride, int spt) {
  return static_cast<double>(stride) / spt;
}

}  // namespace

void StrideFloor::Unfollowed(std::int64_t stride, int spt) {
  if (spt < 1 || stride < 1) return;
  waited_ = std::max(waited_, Share(stride, spt));
}

void StrideFloor::Followed(std::int64_t stride, int spt) {
  if (spt < 1 || stride < 1) return;
  followed_ = std::min(followed_, Share(stride, spt));
}

bool StrideFloor::Follows(std::int64_t stride, int spt) const {
  return spt >= 1 && Share(stride, spt) >= followed_;
}

std::int64_t StrideFloor::Raise(std::int64_t step, int spt, std::int64_t coarsest,
                                std::int64_t block) const {
  if (!known() || block < 1) return step;
  const std::int64_t least = static_cast<std::int64_t>(
      std::ceil(waited_ * kFloorMargin * spt / static_cast<double>(block)));
  return std::max(step, std::min(coarsest, least * block));
}

bool MostReadsWaited(const double* ms, int count, double periodMs) {
  if (count < 1 || periodMs <= 0) return false;
  int waited = 0;
  for (int i = 0; i < count; ++i) waited += ms[i] >= periodMs / 2;
  return 5 * waited > count;
}

int ReadsThatWaitedATurn(const double* ms, int count, double periodMs) {
  if (count < 1 || periodMs <= 0) return 0;
  // The fastest fifth came in time, whatever share of the rest waited.
  std::vector<double> sorted(ms, ms + count);
  std::nth_element(sorted.begin(), sorted.begin() + count / 5, sorted.end());
  const double inTime = sorted[count / 5];
  int waited = 0;
  for (int i = 0; i < count; ++i) waited += ms[i] >= inTime + periodMs / 2;
  return waited;
}

}  // namespace qv
