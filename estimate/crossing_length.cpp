#include "estimate/crossing_length.h"

#include <algorithm>

namespace qv {

namespace {

constexpr double kLeastFittingShare = 0.9;

}  // namespace

int BestFittingLength(const std::vector<TrackWindow>& windows, int low, int high) {
  if (low < 1 || high < low) return 0;
  std::vector<int> fitting;
  for (int length = low; length <= high; ++length) {
    fitting.push_back(WindowsFitting(windows, length));
  }
  const int most = *std::max_element(fitting.begin(), fitting.end());
  // A lone window fits any length.
  if (most < 2) return 0;
  std::size_t bestBegin = 0;
  std::size_t bestLength = 0;
  for (std::size_t begin = 0; begin < fitting.size();) {
    std::size_t end = begin;
    while (end < fitting.size() && fitting[end] == most) ++end;
    if (end - begin > bestLength) {
      bestBegin = begin;
      bestLength = end - begin;
    }
    begin = std::max(end, begin + 1);
  }
  return low + static_cast<int>(bestBegin + (bestLength - 1) / 2);
}

int LengthBetween(const std::vector<TrackWindow>& windows, int a, int b,
                  std::int64_t probedSectors) {
  const int shorter = std::min(a, b);
  const int longer = std::max(a, b);
  // Over too few tracks for a length's error to add up past a window's
  // width, lengths up to the two's fit as well.
  const int spt = BestFittingLength(windows, shorter, longer);
  if (spt <= shorter || spt >= longer) return 0;
  const int fitting = WindowsFitting(windows, spt);
  // A probe crosses at most as many track starts as its span holds tracks,
  // begun anywhere.
  const std::int64_t crossed = std::max<std::int64_t>(
      1, std::min<std::int64_t>(static_cast<std::int64_t>(windows.size()),
                                (probedSectors + spt - 1) / spt));
  if (fitting < kLeastFittingShare * static_cast<double>(crossed) ||
      WindowsFitting(windows, a) >= fitting || WindowsFitting(windows, b) >= fitting) {
    return 0;
  }
  return spt;
}

}  // namespace qv
