// The settings that make a simulated drive harder to time: the drive's own
// miss overhead, the read-ahead cache, host hiccups and the serpentine layout.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/sim/disk_mechanics.h"
#include "platform/sim/model_file.h"
#include "tests/sim/sim_test_model.h"

namespace qv::sim {
namespace {

// Zone 0 of the test disk: 100 ticks a sector, 1000 sectors a track.
constexpr std::int64_t kSectorTicks = 100;

struct Timed {
  std::int64_t now = 0;
  std::vector<std::int64_t> ticks;
};

std::int64_t Read(DiskMechanics& disk, Timed& t, std::uint64_t lba) {
  const std::int64_t ticks = disk.ReadTicks(
      {t.now, static_cast<std::int64_t>(lba * 512), lba, 1, t.ticks.size()});
  t.now += ticks;
  t.ticks.push_back(ticks);
  return ticks;
}

DriveModel Steady() {
  DriveModel model = SmallTestDisk();
  model.overheadJitterUs = 0;
  return model;
}

TEST(HarderDriveTest, MissOverheadBeyondTheStrideMakesEveryReadWaitATurn) {
  // Stride 20: 2000 ticks (0.2 ms) between sectors, against 30 us of host
  // overhead alone, or 30 + 250 us with the drive's own.
  for (const double miss : {0.0, 250.0}) {
    DriveModel model = Steady();
    model.harder.missOverheadUs = miss;
    DiskMechanics disk(model);
    Timed t;
    Read(disk, t, 100);
    const std::int64_t expected =
        (miss > 0 ? kTestRevolutionTicks : 0) + 20 * kSectorTicks;
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(Read(disk, t, 100 + 20 * i), expected);
  }
}

TEST(HarderDriveTest, ReadAheadAnswersWhatItHasReadAndMissesBeyond) {
  DriveModel model = Steady();
  model.overheadUs = 500;  // 50 sectors pass while the next command comes
  model.harder.readAheadSectors = 64;
  model.harder.cacheHitUs = 20;
  DiskMechanics disk(model);
  Timed t;
  Read(disk, t, 1000);
  // Sectors 1001 .. ~1050 are in the segment: overhead plus the answer.
  EXPECT_EQ(Read(disk, t, 1030), 5000 + 200);
  // Beyond what was read ahead: the platter, after a turn's wait at most.
  const std::int64_t miss = Read(disk, t, 1200);
  EXPECT_GT(miss, 5000 + 200);
  // Without the cache the same second read comes from the platter.
  model.harder.readAheadSectors = 0;
  DiskMechanics plain(model);
  Timed p;
  Read(plain, p, 1000);
  EXPECT_GT(Read(plain, p, 1030), 5200);
}

TEST(HarderDriveTest, ReadAheadStopsAtAFullSegment) {
  DriveModel model = Steady();
  model.overheadUs = 2000;  // 200 sectors pass, the segment holds 64
  model.harder.readAheadSectors = 64;
  model.harder.cacheHitUs = 20;
  DiskMechanics disk(model);
  Timed t;
  Read(disk, t, 1000);
  EXPECT_EQ(Read(disk, t, 1064), 20000 + 200);
  EXPECT_GT(Read(disk, t, 1066), 20000 + 200);  // past the cap: a miss
}

TEST(HarderDriveTest, HiccupsDelayTheirShareWithinTheirRangeAlike) {
  DriveModel model;
  model.sectors = 1000000;
  model.latencyUs = 100;
  model.overheadUs = 0;
  model.overheadJitterUs = 0;
  model.harder.hiccupShare = 0.25;
  model.harder.hiccupMinUs = 50;
  model.harder.hiccupMaxUs = 2000;
  FlatLatency a(model);
  FlatLatency b(model);
  int delayed = 0;
  for (int i = 0; i < 4000; ++i) {
    const std::int64_t ticks = a.ReadTicks({});
    ASSERT_EQ(ticks, b.ReadTicks({}));
    if (ticks == 1000) continue;
    ++delayed;
    EXPECT_GE(ticks, 1000 + 500);
    EXPECT_LE(ticks, 1000 + 20000);
  }
  EXPECT_NEAR(delayed, 1000, 100);
  // Off, they draw nothing: the jitter of the same seed is untouched.
  model.overheadJitterUs = 10;
  model.harder.hiccupShare = 0;
  FlatLatency without(model);
  DriveModel plain = model;
  plain.harder = {};
  FlatLatency reference(plain);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(without.ReadTicks({}), reference.ReadTicks({}));
}

TEST(HarderDriveTest, SerpentineRunsEachSurfaceAcrossItsBandAndBack) {
  DriveModel model = Steady();
  model.harder.serpentineCylinders = 10;
  DiskMechanics disk(model);
  const std::int64_t perTrack = 1000;
  // Head 0 walks cylinders 0..9, head 1 comes back 9..0, then band 1.
  const struct {
    std::uint64_t track;
    std::int64_t cylinder;
    int head;
  } cases[] = {{0, 0, 0}, {9, 9, 0}, {10, 9, 1}, {19, 0, 1}, {20, 10, 0}};
  for (const auto& c : cases) {
    const auto at = disk.Locate(c.track * perTrack + 5);
    EXPECT_EQ(at.cylinder, c.cylinder) << c.track;
    EXPECT_EQ(at.head, c.head) << c.track;
    EXPECT_EQ(at.sector, 5);
  }
  // Every track of the zone is used once.
  std::set<std::pair<std::int64_t, int>> tracks;
  for (std::uint64_t track = 0; track < 800; ++track) {
    const auto at = disk.Locate(track * perTrack);
    tracks.insert({at.cylinder, at.head});
  }
  EXPECT_EQ(tracks.size(), 800u);
  // A strided read across tracks still crosses at the skew, not a turn.
  Timed t;
  for (std::uint64_t lba = 0; lba < 5 * perTrack; lba += 100) Read(disk, t, lba);
  for (std::size_t i = 1; i < t.ticks.size(); ++i) {
    EXPECT_LT(t.ticks[i], kTestRevolutionTicks / 2) << i;
  }
}

TEST(HarderDriveTest, ModelFilesNameEachSettingAndRefuseNonsense) {
  DriveModel model;
  std::string error;
  ASSERT_TRUE(ParseDriveModel(
      R"({"preset": "7200", "missOverheadUs": 400, "readAheadSectors": 256,
          "cacheHitUs": 15, "serpentineCylinders": 200,
          "hiccups": {"share": 0.01, "minUs": 50, "maxUs": 2000}})",
      &model, &error))
      << error;
  EXPECT_EQ(model.harder.missOverheadUs, 400);
  EXPECT_EQ(model.harder.readAheadSectors, 256u);
  EXPECT_EQ(model.harder.cacheHitUs, 15);
  EXPECT_EQ(model.harder.serpentineCylinders, 200);
  EXPECT_EQ(model.harder.hiccupShare, 0.01);
  EXPECT_EQ(model.harder.hiccupMaxUs, 2000);
  for (const char* bad :
       {R"({"preset": "7200", "hiccups": {"share": 1.5}})",
        R"({"preset": "7200", "hiccups": {"minUs": 9, "maxUs": 3}})",
        R"({"preset": "7200", "hiccups": {"often": 1}})",
        R"({"preset": "7200", "missOverheadUs": -1})",
        R"({"preset": "7200", "readAheadSectors": 100000})"}) {
    EXPECT_FALSE(ParseDriveModel(bad, &model, &error)) << bad;
  }
}

}  // namespace
}  // namespace qv::sim
