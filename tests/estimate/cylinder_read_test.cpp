// The longer rate read of a place whose heads have track lengths of their
// own: whole cylinders past the shorter one.
#include "estimate/cylinder_read.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qv {
namespace {

constexpr std::int64_t kMost = 16777216;

TEST(CylinderRead, TheReadsDifferByTheNearestWholeCylinders) {
  const std::int64_t two = 4467 * 512;    // 2279/2188
  const std::int64_t twelve = 12000 * 512;  // twelve heads of 1000
  const struct {
    const char* name;
    std::int64_t shortBytes, longBytes;
    double cylinderBytes;
    std::int64_t most, block, bytes;
  } cases[] = {
      {"four tracks of two heads", 1143808, 1143808 + 4 * 1117000, two, kMost, 512,
       1143808 + 2 * two},
      // Four tracks are a third of a cylinder: one at least.
      {"twelve heads", 512000, 512000 + 4 * 512000, twelve, kMost, 512, 512000 + twelve},
      {"rounded up to the block", 4096, 4096 * 6, 15023 * 512.0, kMost, 4096,
       (4096 + 15023 * 512 + 4095) / 4096 * 4096},
      // No more than the longest read: fewer cylinders, and none at all.
      {"two cylinders too long", 1143808, 1143808 + 4 * 1117000, two,
       1143808 + 2 * two - 512, 512, 1143808 + two},
      {"one cylinder too long", 512000, 2048000, 40000 * 512.0, 16000000, 512, 2048000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CylinderRead(c.shortBytes, c.longBytes, c.cylinderBytes, c.most, c.block),
              c.bytes)
        << c.name;
  }
}

TEST(CylinderRead, ACylinderIsEveryHeadsTrackOnce) {
  const struct {
    const char* name;
    std::vector<int> lengths;
    std::int64_t block;
    double bytes;
  } cases[] = {
      {"sectors", {2279, 2188}, 1, 4467 * 512.0},
      {"whole blocks a cylinder", {3904, 3800, 3704, 3608}, 8, 15016 * 512.0},
      // Two heads of 3908/3806 to the block: four cylinders come round.
      {"drifting", {3808, 3904, 3808, 3912, 3800, 3912, 3808, 3904}, 8, 7714 * 512.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(CylinderBytes(c.lengths, c.block), c.bytes) << c.name;
  }
}

}  // namespace
}  // namespace qv
