#include "estimate/track_blocks.h"

namespace qv {

TrackBlocks BlocksOnTrack(std::int64_t startSector, std::int64_t trackSectors,
                          std::int64_t blockSectors, bool startsOnBlock) {
  TrackBlocks b;
  if (blockSectors < 1 || startSector < 0 || trackSectors < 2 * blockSectors) return b;
  // The latest sector the track can begin at; the first block from there.
  const std::int64_t latest =
      startsOnBlock && startSector % blockSectors == 0 ? startSector
                                                       : startSector + blockSectors - 1;
  b.firstSector = (latest + blockSectors - 1) / blockSectors * blockSectors;
  b.count = (startSector + trackSectors - b.firstSector) / blockSectors;
  return b;
}

}  // namespace qv
