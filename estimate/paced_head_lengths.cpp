/*
 * Turns read paces into head lengths in sectors and sets such lengths in a zone's head order.
 * HeadsFromPaces finds how many heads the paces repeat after, averages each head's pace and tries
 * scales around the mean length against the track starts. AgreedHeads accepts several lists only
 * when they match, and InZoneOrder rotates one to begin at the zone's first head. An empty vector
 * means no answer throughout.
 */
#include "estimate/paced_head_lengths.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "estimate/head_tracks.h"

namespace qv {

namespace {

// The fewest heads after which the paces repeat, each head's seen twice at
// least; 0: none, or every track of one pace.
int RepeatingHeads(const std::vector<double>& paces, double tolerance, int mostHeads) {
  const int n = static_cast<int>(paces.size());
  for (int heads = 1; heads <= mostHeads && 2 * heads <= n; ++heads) {
    bool repeats = true;
    std::vector<int> seen(heads, 0);
    for (int k = 0; k < n && repeats; ++k) {
      if (paces[k] < 0) continue;
      ++seen[k % heads];
      if (k + heads < n && paces[k + heads] >= 0) {
        repeats = std::fabs(paces[k] - paces[k + heads]) <= tolerance;
      }
    }
    if (!repeats || *std::min_element(seen.begin(), seen.end()) < 2) continue;
    return heads == 1 ? 0 : heads;
  }
  return 0;
}

}  // namespace

std::vector<int> HeadsFromPaces(const std::vector<double>& paces, double toleranceMs,
                                const std::vector<TrackStartAt>& starts, int meanLength,
                                int blockSectors, int mostHeads) {
  const int heads = RepeatingHeads(paces, toleranceMs, mostHeads);
  if (heads < 2) return {};
  std::vector<double> pace(heads, 0);
  std::vector<int> count(heads, 0);
  for (std::size_t k = 0; k < paces.size(); ++k) {
    if (paces[k] < 0) continue;
    pace[k % heads] += paces[k];
    ++count[k % heads];
  }
  // No count is zero here: RepeatingHeads accepts a number of heads only with two known paces for
  // each.
  for (int h = 0; h < heads; ++h) pace[h] /= count[h];
  std::vector<int> found;
  int sets = 0;
  for (int first = meanLength - 2 * blockSectors; first <= meanLength + 2 * blockSectors;
       ++first) {
    std::vector<int> lengths(heads);
    std::int64_t cylinder = 0;
    for (int h = 0; h < heads; ++h) {
      // A longer track passes a stride in less time, so length goes inversely with pace: with
      // first at 1000 and paces of 2.00 and 2.02, the second head gets 990.
      lengths[h] = static_cast<int>(std::lround(first * pace[0] / pace[h]));
      cylinder += lengths[h];
    }
    // Where the lengths put each start, from the first track's start on.
    const auto at = [&](int track) {
      std::int64_t sector = track / heads * cylinder;
      for (int h = 0; h < track % heads; ++h) sector += lengths[h];
      return sector;
    };
    std::int64_t low = INT64_MAX;
    std::int64_t high = INT64_MIN;
    for (const TrackStartAt& s : starts) {
      const std::int64_t off = s.sector - at(s.track);
      low = std::min(low, off);
      high = std::max(high, off);
    }
    // Only the range of the offsets counts, so a shift common to all starts does not matter.
    if (high - low >= blockSectors) continue;
    if (std::all_of(lengths.begin(), lengths.end(), [&](int l) { return l == lengths[0]; })) {
      continue;
    }
    // The first length equals the scale being tried, so each fitting scale counts as another set,
    // and two of them leave the answer empty.
    if (lengths != found) ++sets;
    found = lengths;
  }
  return sets == 1 ? found : std::vector<int>{};
}

std::vector<int> AgreedHeads(const std::vector<std::vector<int>>& told, int zoneLength) {
  if (told.empty()) return {};
  for (const std::vector<int>& t : told) {
    if (!SameHeadLengths(t, told.front()) || std::lround(MeanLength(t)) != zoneLength) {
      return {};
    }
  }
  return told.front();
}

std::vector<int> InZoneOrder(const std::vector<int>& lengths, std::int64_t start,
                             std::int64_t zoneStart, std::int64_t tolerance) {
  const int heads = static_cast<int>(lengths.size());
  std::int64_t cylinder = 0;
  for (const int l : lengths) cylinder += l;
  if (heads == 0 || start < zoneStart || cylinder <= 0) return {};
  const std::int64_t offset = (start - zoneStart) % cylinder;
  int found = -1;
  // The start as the track of the zone's head g: after the tracks of the
  // heads before it, the last g of `lengths` in turn.
  std::int64_t before = 0;
  for (int g = 0; g < heads; ++g) {
    if (g > 0) before += lengths[heads - g];
    const std::int64_t apart = std::llabs(offset - before);
    // Distance goes round the cylinder: with 297 sectors, an offset of 296 is 1 away from head 0's
    // start.
    if (std::min(apart, cylinder - apart) > tolerance) continue;
    if (found >= 0) return {};
    found = g;
  }
  if (found < 0) return {};
  std::vector<int> ordered;
  // With lengths 100, 98, 99 and an offset of 197, found is 2 (99 + 98 sectors come before), and
  // the order becomes 98, 99, 100.
  for (int j = 0; j < heads; ++j) ordered.push_back(lengths[(j - found + heads) % heads]);
  return ordered;
}

}  // namespace qv
