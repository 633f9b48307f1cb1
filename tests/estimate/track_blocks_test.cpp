// The whole blocks of a track from a start known to the block.
#include "estimate/track_blocks.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(TrackBlocks, ReadsOnlyBlocksThatNoTrackBeforeShares) {
  const struct {
    const char* name;
    std::int64_t start, track, block;
    bool onBlock;
    std::int64_t first, count;
  } cases[] = {
      {"512-byte blocks", 1001, 2279, 1, false, 1001, 2279},
      {"a disk of whole-block tracks", 4096, 2440, 8, true, 4096, 305},
      // The start lies anywhere in 4096..4103: the block at 4096 may hold
      // the track before's end.
      {"a track ending inside a block", 4096, 3906, 8, false, 4104, 487},
      {"a whole-block track after one that is not", 4096, 3776, 8, false, 4104, 471},
      // 8002..8009: the block at 8008 may too.
      {"a start a track on", 4096 + 3906, 3906, 8, false, 8016, 486},
      {"a start two tracks on", 4096 + 2 * 3906, 3906, 8, false, 11920, 486},
      {"too short a track", 800, 15, 8, false, 0, 0},
  };
  for (const auto& c : cases) {
    const TrackBlocks b = BlocksOnTrack(c.start, c.track, c.block, c.onBlock);
    EXPECT_EQ(b.firstSector, c.first) << c.name;
    EXPECT_EQ(b.count, c.count) << c.name;
    // Every block counted lies between the latest start and the earliest
    // end of the track.
    if (b.count > 0 && !c.onBlock) {
      EXPECT_GE(b.firstSector, c.start + c.block - 1) << c.name;
    }
    EXPECT_LE(b.firstSector + b.count * c.block, c.start + c.track) << c.name;
  }
}

}  // namespace
}  // namespace qv
