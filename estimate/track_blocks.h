// The blocks that lie wholly on one track, from a track start known to the
// block. On a disk whose tracks all hold whole blocks every track begins on
// one, as a track holds whole physical sectors. Once a track ends inside a
// block, those after it may begin anywhere inside the block from the start
// found, which may then still hold the end of the track before: a read of
// it would wait for a track switch.
#pragma once

#include <cstdint>

namespace qv {

struct TrackBlocks {
  std::int64_t firstSector = 0;  // a block's first sector
  std::int64_t count = 0;        // whole blocks from there on the track
};

// The track begins in the block from `startSector` on, or a whole number of
// tracks from such a place, and at that block's first sector when
// `startsOnBlock`; all in 512-byte sectors. No blocks when the track holds
// fewer than two.
TrackBlocks BlocksOnTrack(std::int64_t startSector, std::int64_t trackSectors,
                          std::int64_t blockSectors, bool startsOnBlock);

}  // namespace qv
