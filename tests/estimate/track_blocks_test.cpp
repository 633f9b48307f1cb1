// The whole blocks of a track from a start known to the block.
#include "estimate/track_blocks.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(TrackBlocks, ReadsOnlyBlocksThatNoTrackBeforeShares) {
  const struct {
    const char* name;
    std::int64_t start, track, block;
    std::int64_t first, count;
  } cases[] = {
      {"512-byte blocks", 1001, 2279, 1, 1001, 2279},
      {"track of whole blocks", 4096, 2440, 8, 4096, 305},
      // The start lies anywhere in 4096..4103: the block at 4096 may hold
      // the track before's end.
      {"track inside a block, start on one", 4096, 3906, 8, 4104, 487},
      // 8002..8009: the block at 8008 may too.
      {"a start a track on", 4096 + 3906, 3906, 8, 8016, 486},
      {"a start two tracks on", 4096 + 2 * 3906, 3906, 8, 11920, 486},
      {"too short a track", 800, 15, 8, 0, 0},
  };
  for (const auto& c : cases) {
    const TrackBlocks b = BlocksOnTrack(c.start, c.track, c.block);
    EXPECT_EQ(b.firstSector, c.first) << c.name;
    EXPECT_EQ(b.count, c.count) << c.name;
    // Every block counted lies wholly between the latest start and the
    // earliest end of the track.
    if (b.count > 0 && c.track % c.block != 0) {
      EXPECT_GE(b.firstSector, c.start + c.block - 1) << c.name;
    }
    EXPECT_LE(b.firstSector + b.count * c.block, c.start + c.track) << c.name;
  }
}

}  // namespace
}  // namespace qv
