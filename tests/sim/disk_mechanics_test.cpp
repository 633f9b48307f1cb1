// The rotating disk's physics: strided reads, track crossings, runs,
// sequential streaming, seeks and determinism.
#include "platform/sim/disk_mechanics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "tests/sim/sim_test_model.h"

namespace qv::sim {
namespace {

// Separates reads within a track from those that cross to another. It is the same limit the
// rotation probe's run analysis uses, where exactly 0.8 ms still counts as fast.
constexpr std::int64_t kSlowTicks = 8000;  // 0.8 ms

// Issues reads back to back, as the probes do, and returns each one's ticks.
std::vector<std::int64_t> ReadStrided(DiskMechanics& disk, std::uint64_t first,
                                      int stride, int reads) {
  std::vector<std::int64_t> ticks;
  // Each read is issued at the moment the previous one ended. The time has to accumulate, because
  // the platter's angle at the start of a read decides how long the read waits.
  std::int64_t now = 0;
  for (int i = 0; i < reads; ++i) {
    const std::uint64_t lba = first + static_cast<std::uint64_t>(i) * stride;
    ticks.push_back(disk.ReadTicks({now, static_cast<std::int64_t>(lba * 512),
                                    lba, 1, static_cast<std::uint64_t>(i)}));
    now += ticks.back();
  }
  return ticks;
}

// The sector time belongs to the zone: 1000 sectors per track at 100 ticks in zone 0, 500 at 200
// ticks in zone 1, so a turn takes the same time in both.
struct StrideCase {
  int zone;
  std::uint64_t first;  // first sector read
  int stride;
  std::int64_t sectorTicks;
};

// googletest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of StrideCase.
void PrintTo(const StrideCase& c, std::ostream* out) {
  *out << "zone " << c.zone << " from " << c.first << " stride " << c.stride;
}

class StridedReadTest : public testing::TestWithParam<StrideCase> {};

TEST_P(StridedReadTest, InTrackReadsTakeTheirShareAndCrossingsTheSkewMore) {
  const StrideCase c = GetParam();
  const DriveModel model = SmallTestDisk();
  DiskMechanics disk(model);
  const int reads = 1500;
  const std::vector<std::int64_t> ticks =
      ReadStrided(disk, c.first, c.stride, reads);
  int crossings = 0;
  // Read 0 is not checked, since its time depends on where the platter happens to stand and not on
  // a preceding read.
  for (int i = 1; i < reads; ++i) {
    const auto before = disk.Locate(c.first + (i - 1ull) * c.stride);
    const auto at = disk.Locate(c.first + static_cast<std::uint64_t>(i) * c.stride);
    ASSERT_EQ(at.zone, c.zone);
    std::int64_t skew = 0;
    // The cylinder is compared first because a step to the next cylinder changes the head as well;
    // testing the head first would expect the smaller track skew there.
    if (at.cylinder != before.cylinder) {
      skew = CylinderSkew(model, c.zone);
    } else if (at.head != before.head) {
      skew = TrackSkew(model, c.zone);
    }
    // In zone 0 at stride 40 a read within a track takes 40 * 100 = 4000 ticks, one after a head
    // switch (40 + 101) * 100 = 14100 and one after a cylinder step (40 + 151) * 100 = 19100.
    // Stride 40 in zone 1 gives exactly 8000, which is why the limit below includes equality.
    ASSERT_EQ(ticks[i], (c.stride + skew) * c.sectorTicks) << "read " << i;
    if (skew == 0) {
      EXPECT_LE(ticks[i], kSlowTicks);
    } else {
      ++crossings;
      EXPECT_GT(ticks[i], kSlowTicks);
      // A crossing that missed its sector would cost a whole turn more, so a quarter turn is a
      // clear upper limit.
      EXPECT_LT(ticks[i], kTestRevolutionTicks / 4);
    }
  }
  // Keeps the test from passing without seeing crossings: even stride 7 covers about 10500 sectors
  // and crosses ten track ends.
  EXPECT_GT(crossings, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Strides, StridedReadTest,
    testing::Values(StrideCase{0, 0, 7, 100}, StrideCase{0, 12345, 40, 100},
                    StrideCase{0, 3000, 61, 100},
                    StrideCase{1, 800000, 13, 200},
                    StrideCase{1, 800250, 40, 200}));

// A run counts the reads up to and including a slow one, so it is the number of reads that fit on
// a track. At stride 30 that is 1000 / 30 = 33.3, hence runs of 33 and 34.
TEST(DiskMechanicsTest, RunLengthsAlternateAroundSectorsPerTrackOverStride) {
  for (const int stride : {30, 47, 64}) {
    DiskMechanics disk(SmallTestDisk());
    const std::vector<std::int64_t> ticks = ReadStrided(disk, 0, stride, 4096);
    const double perTrack = 1000.0 / stride;
    std::vector<int> runs;
    int n = 0;
    for (std::size_t i = 1; i < ticks.size(); ++i) {
      ++n;
      if (ticks[i] > kSlowTicks) {
        runs.push_back(n);
        n = 0;
      }
    }
    runs.erase(runs.begin());  // began before the first read
    ASSERT_GT(runs.size(), 50u);
    double sum = 0;
    for (const int run : runs) {
      EXPECT_TRUE(run == std::floor(perTrack) || run == std::ceil(perTrack))
          << "stride " << stride << " run " << run;
      sum += run;
    }
    // Consecutive runs share their boundaries, so rounding does not add up: the sum is less than
    // one read away from the ideal, and the mean less than one divided by the number of runs.
    EXPECT_NEAR(sum / runs.size(), perTrack, 1.0 / runs.size() + 1e-9)
        << "stride " << stride;
  }
}

TEST(DiskMechanicsTest, ReadsCloserThanTheOverheadWaitForTheNextTurn) {
  // Two sectors apart the next sector passes 100 ticks after the previous
  // read, before the 200 to 400 ticks of overhead are over.
  DiskMechanics disk(SmallTestDisk());
  const std::vector<std::int64_t> ticks = ReadStrided(disk, 0, 2, 50);
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    // The varying overhead does not show in the result, because the platter sets the end of each
    // read. All 50 reads stay on the first track, so no skew is added either.
    EXPECT_EQ(ticks[i], kTestRevolutionTicks + 2 * 100) << "read " << i;
  }
}

TEST(DiskMechanicsTest, SequentialReadStreamsAcrossTracksAndCylinders) {
  const DriveModel model = SmallTestDisk();
  DiskMechanics disk(model);
  // Four tracks from the start of cylinder 0: two head switches and one step
  // to cylinder 1, with no revolution lost at any of them.
  const std::int64_t ticks = disk.ReadTicks({0, 0, 0, 4000, 0});
  const std::int64_t streaming =
      4 * kTestRevolutionTicks +
      (2 * TrackSkew(model, 0) + CylinderSkew(model, 0)) * 100;
  EXPECT_GE(ticks, streaming);
  // The allowance covers only the start: up to 400 ticks of overhead and at most one turn until
  // the first sector arrives. A revolution lost at each track end would exceed it.
  EXPECT_LT(ticks, streaming + kTestRevolutionTicks + 400);
  EXPECT_EQ(disk.cylinder(), 1);
  EXPECT_EQ(disk.head(), 1);
}

TEST(DiskMechanicsTest, SkewsCoverTheSwitchTimes) {
  const DriveModel model = SmallTestDisk();
  // 1 ms head switch and 1.5 ms step over 10 us sectors, plus one sector.
  EXPECT_EQ(TrackSkew(model, 0), 101);
  EXPECT_EQ(CylinderSkew(model, 0), 151);
  EXPECT_EQ(TrackSkew(model, 1), 51);
  // Skews stored in the zone replace the computed ones, and a stored 0 is kept as a real value.
  DriveModel stored = model;
  stored.zones[0].trackSkew = 7;
  stored.zones[0].cylinderSkew = 0;
  EXPECT_EQ(TrackSkew(stored, 0), 7);
  EXPECT_EQ(CylinderSkew(stored, 0), 0);
}

TEST(DiskMechanicsTest, AFarReadCostsItsSeekAndAtMostOneTurnMore) {
  const DriveModel model = SmallTestDisk();
  for (const std::int64_t cylinder : {2, 30, 50, 300, 799}) {
    // A new disk for each distance starts at cylinder 0, so the target's cylinder number is also
    // the length of the seek.
    DiskMechanics disk(model);
    // Cylinders below 400 hold 2000 sectors and the later ones 1000, so cylinder 799 starts at
    // 800000 + 399 * 1000 = 1199000.
    const std::uint64_t lba =
        cylinder < 400 ? cylinder * 2000 : 800000 + (cylinder - 400) * 1000;
    ASSERT_EQ(disk.Locate(lba).cylinder, cylinder);
    const double seek = SeekSeconds(model, cylinder) * 1e7;
    const std::int64_t ticks = disk.ReadTicks(
        {0, static_cast<std::int64_t>(lba * 512), lba, 1, 0});
    EXPECT_GE(ticks, seek + 200) << cylinder;
    // Above the seek come the largest overhead of 400 ticks, one full turn of waiting, 200 ticks
    // for a sector of the slower zone and 1 for rounding.
    EXPECT_LE(ticks, seek + 400 + kTestRevolutionTicks + 200 + 1) << cylinder;
  }
}

TEST(DiskMechanicsTest, SeekCurveMeetsItsFixedPoints) {
  const DriveModel model = SmallTestDisk();
  EXPECT_EQ(SeekSeconds(model, 0), 0);
  EXPECT_DOUBLE_EQ(SeekSeconds(model, 1), 0.0015);
  EXPECT_DOUBLE_EQ(SeekSeconds(model, 50), 0.004);
  EXPECT_DOUBLE_EQ(SeekSeconds(model, TotalCylinders(model) - 1), 0.010);
  double previous = 0;
  // Between the fixed points the curve must rise strictly, so that a longer seek never takes the
  // same time as a shorter one, or less.
  for (std::int64_t d = 1; d < TotalCylinders(model); ++d) {
    ASSERT_GT(SeekSeconds(model, d), previous) << d;
    previous = SeekSeconds(model, d);
  }
}

TEST(DiskMechanicsTest, TheSameSeedGivesTheSameTimesAndAnotherSeedOthers) {
  auto randomReads = [](std::uint64_t seed) {
    DriveModel model = SmallTestDisk();
    model.seed = seed;
    DiskMechanics disk(model);
    // The positions come from their own source with a fixed seed, so both disks read the same
    // sectors and only the model's seed can make the times differ.
    JitterSource positions(99);
    std::vector<std::int64_t> ticks;
    std::int64_t now = 0;
    for (int i = 0; i < 200; ++i) {
      const std::uint64_t lba = positions.NextBits() % SectorCount(model);
      ticks.push_back(disk.ReadTicks(
          {now, static_cast<std::int64_t>(lba * 512), lba, 1, 0}));
      now += ticks.back();
    }
    return ticks;
  };
  EXPECT_EQ(randomReads(5), randomReads(5));
  EXPECT_NE(randomReads(5), randomReads(6));
}

}  // namespace
}  // namespace qv::sim
