// The share of the boundaries behind a place: of the bytes before it, or
// of the fall of the track length up to it, whichever is less.
#include "estimate/boundaries_done.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {

TEST(BoundariesDone, CountsTheLengthsFallenWhereTheyFallLessThanTheBytes) {
  // Over a range of 2000 bytes, lengths from 4400 to 2200 falling late or
  // early, or not at all.
  const std::vector<PlacedLength> late = {{0, 4400}, {1000, 4180}, {2000, 2200}};
  const std::vector<PlacedLength> early = {{0, 4400}, {1000, 2420}, {2000, 2200}};
  const std::vector<PlacedLength> flat = {{0, 2000}, {2000, 2000}};
  const std::vector<PlacedLength> one = {{0, 4400}};
  const struct {
    const char* what;
    const std::vector<PlacedLength>* lengths;
    std::int64_t offset;
    double done;
  } cases[] = {
      {"at the range's start", &late, 0, 0},
      {"at a place, the lengths behind", &late, 1000, 0.1},
      {"between places, in proportion", &late, 1500, 0.55},
      {"at a place, the bytes behind", &early, 1000, 0.5},
      {"at the last place", &late, 2000, 1},
      {"lengths that do not fall: the bytes", &flat, 500, 0.25},
      {"one place: the bytes", &one, 500, 0.25},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(BoundariesDone(*c.lengths, 0, 2000, c.offset), c.done, 1e-12) << c.what;
  }
}

}  // namespace qv
