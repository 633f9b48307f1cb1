// Each head's length where heads differ by less than a read block: the
// paces of the reads within consecutive tracks give the lengths' ratios,
// a stride taking stride / length of a turn, and track starts known to
// the block the scale, as lengths a sector off drift a sector a track
// from them.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

struct TrackStartAt {
  int track = 0;            // counted from the first track of the paces on
  std::int64_t sector = 0;  // known to the block
};

// `paces`: the mean read within each consecutive track (negative: unknown),
// of reads that waited no turn; two of one head's tracks come out within
// `toleranceMs`. The lengths, the first track's first, repeating after the
// fewest heads (up to `mostHeads`) that the paces repeat after, within two
// blocks of `meanLength` and that put every start within one block's width
// of where they say; empty unless exactly one set does.
std::vector<int> HeadsFromPaces(const std::vector<double>& paces, double toleranceMs,
                                const std::vector<TrackStartAt>& starts, int meanLength,
                                int blockSectors, int mostHeads);

// What the places of a zone of `zoneLength` sectors (the heads' mean,
// rounded) told of its heads, each in the order met from a track of its
// own: the first one's, empty where they disagree or none told any.
std::vector<int> AgreedHeads(const std::vector<std::vector<int>>& told, int zoneLength);

// `lengths` (in the order met from the track starting at `start`) in the
// order of the heads of a zone whose first sector, a cylinder's, is
// `zoneStart`: both known to `tolerance` sectors. Empty where no head's
// track, or more than one, starts there.
std::vector<int> InZoneOrder(const std::vector<int>& lengths, std::int64_t start,
                             std::int64_t zoneStart, std::int64_t tolerance);

}  // namespace qv
