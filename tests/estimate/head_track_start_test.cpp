// The first track of any cylinder from one pinned start of a zone whose
// heads each have a length of their own.
#include "estimate/head_track_start.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qv {
namespace {

TEST(HeadTrackStart, EveryCylinderStartsWholeCylindersFromThePinnedOne) {
  const std::vector<int> two{2279, 2188};  // a cylinder of 4467
  const std::vector<int> four{3906, 3801, 3707, 3602};  // 15016
  const struct {
    const char* name;
    std::vector<int> lengths;
    std::int64_t pinned, sector, first;
    std::int64_t start;
    int length;
  } cases[] = {
      {"on the pinned start", two, 10000, 10000, 0, 10000, 2279},
      {"in its second track", two, 10000, 10000 + 2279 + 5, 0, 10000, 2279},
      {"cylinders on", two, 10000, 10000 + 7 * 4467 + 4466, 0, 10000 + 7 * 4467, 2279},
      {"cylinders before", two, 10000, 10000 - 2 * 4467 + 1, 0, 10000 - 2 * 4467, 2279},
      {"just before it", two, 10000, 9999, 0, 10000 - 4467, 2279},
      {"a cylinder before, exactly", two, 10000, 10000 - 4467, 0, 10000 - 4467, 2279},
      // The cylinder holding the zone's first sector began in the zone before.
      {"not before the zone", two, 10000, 9000, 8000, 10000, 2279},
      {"four heads", four, 500000, 500000 + 3 * 15016 + 3906, 0, 500000 + 3 * 15016, 3906},
  };
  for (const auto& c : cases) {
    const HeadTrack t = CylinderTrackNear(c.lengths, c.pinned, c.sector, c.first);
    EXPECT_EQ(t.start, c.start) << c.name;
    EXPECT_EQ(t.length, c.length) << c.name;
  }
}

TEST(HeadTrackStart, NoneWithoutLengthsOrAPinnedStart) {
  EXPECT_EQ(CylinderTrackNear({}, 100, 200, 0).start, -1);
  EXPECT_EQ(CylinderTrackNear({2279, 2188}, -1, 200, 0).start, -1);
}

}  // namespace
}  // namespace qv
