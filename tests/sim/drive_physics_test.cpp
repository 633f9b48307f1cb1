// What real drives add to the plain mechanics, each checked against the
// timing it must produce: physical blocks behind smaller logical ones, the
// read-ahead policies and segments, completion noise, periodic host stalls,
// per-head track lengths, a turnaround beyond a revolution and a wobbling
// spindle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "platform/sim/disk_mechanics.h"
#include "platform/sim/model_file.h"
#include "tests/sim/sim_test_model.h"

namespace qv::sim {
namespace {

// Zone 0 of the test disk: 100 ticks a sector, 1000 sectors a track.
constexpr std::int64_t kSectorTicks = 100;

class Reader {
 public:
  explicit Reader(const DriveModel& model) : disk_(model) {}
  std::int64_t operator()(std::uint64_t lba) {
    const std::int64_t ticks = disk_.ReadTicks(
        {now_, static_cast<std::int64_t>(lba * 512), lba, 1, index_++});
    now_ += ticks;
    return ticks;
  }
  // The intervals of `count` reads `stride` apart from `first` on, after
  // the first read.
  std::vector<std::int64_t> Strided(std::uint64_t first, std::uint64_t stride,
                                    int count) {
    (*this)(first);
    std::vector<std::int64_t> ticks;
    for (int i = 1; i <= count; ++i) ticks.push_back((*this)(first + stride * i));
    return ticks;
  }

 private:
  DiskMechanics disk_;
  std::int64_t now_ = 0;
  std::uint64_t index_ = 0;
};

DriveModel Steady() {
  DriveModel model = SmallTestDisk();
  model.overheadJitterUs = 0;
  return model;
}

std::set<std::int64_t> Distinct(const std::vector<std::int64_t>& ticks) {
  return {ticks.begin(), ticks.end()};
}

TEST(DrivePhysicsTest, EachFeatureShapesTheStridedIntervalsAsOnRealDrives) {
  // Stride 20 inside one track: 2000 ticks apart on the plain disk.
  const struct {
    const char* name;
    void (*change)(DriveModel&);
    std::uint64_t first;
    std::set<std::int64_t> intervals;
  } cases[] = {
      {"plain", [](DriveModel&) {}, 100, {2000}},
      // Each read ends with its 4096-byte block: the stride rounded down and
      // up to whole blocks.
      {"512e",
       [](DriveModel& m) {
         m.physicalBlockBytes = 4096;
         m.zones[1].sectorsPerTrack = 504;
       },
       100, {1600, 2400}},
      // Head 1's tracks hold 800 sectors: 125 ticks a sector.
      {"per-head tracks",
       [](DriveModel& m) { m.zones[0].headSectorsPerTrack = {1000, 800}; },
       1000 + 40, {2500}},
      // 12 ms of overhead against a 10 ms turn: every read waits two turns.
      {"turnaround beyond a turn", [](DriveModel& m) { m.overheadUs = 12000; },
       100, {2 * kTestRevolutionTicks + 2000}},
  };
  for (const auto& c : cases) {
    DriveModel model = Steady();
    c.change(model);
    ASSERT_EQ(CheckDriveModel(model), "") << c.name;
    Reader read(model);
    EXPECT_EQ(Distinct(read.Strided(c.first, 20, 30)), c.intervals) << c.name;
  }
}

// Each head with a track length of its own: the skew still lets a read
// that crosses to the next track, head's or cylinder's, wait for the switch
// only, never for most of a turn.
TEST(DrivePhysicsTest, PerHeadTracksKeepEverySwitchShort) {
  DriveModel model = Steady();
  model.zones[0].headSectorsPerTrack = {1000, 800};
  Reader read(model);
  const std::vector<std::int64_t> ticks = read.Strided(0, 90, 400);
  const std::int64_t longest = *std::max_element(ticks.begin(), ticks.end());
  EXPECT_GT(longest, 90 * kSectorTicks + 10000);  // a switch of 1 ms
  EXPECT_LT(longest, kTestRevolutionTicks / 2);
}

TEST(DrivePhysicsTest, PhysicalBlocksKeepTheMeanPaceAndWholeBlockTracks) {
  DriveModel model = Steady();
  model.physicalBlockBytes = 4096;
  model.zones[1].sectorsPerTrack = 504;
  Reader read(model);
  const std::vector<std::int64_t> ticks = read.Strided(100, 20, 40);
  std::int64_t sum = 0;
  for (const std::int64_t t : ticks) sum += t;
  EXPECT_EQ(sum, 40 * 2000);
  model.zones[1].sectorsPerTrack = 501;
  EXPECT_NE(CheckDriveModel(model), "");
  model.zones[1].sectorsPerTrack = 504;
  model.physicalBlockBytes = 256;
  EXPECT_NE(CheckDriveModel(model), "");
}

// The read-ahead case: 500 us of overhead lets 50 sectors pass before the
// next command, the segment holds 64 sectors, a hit costs 20 us more and a
// miss 250 us more (then the stride's sector has passed: a turn's wait).
DriveModel Cached(ReadAheadPolicy policy, int segments = 1) {
  DriveModel model = Steady();
  model.overheadUs = 500;
  model.harder.readAheadSectors = 64;
  model.harder.cacheHitUs = 20;
  model.harder.missOverheadUs = 250;
  model.harder.readAheadPolicy = policy;
  model.harder.readAheadSegments = segments;
  return model;
}

TEST(DrivePhysicsTest, ReadAheadPoliciesAnswerTheNextCommandsDifferently) {
  constexpr std::int64_t kHit = 5000 + 200;
  const struct {
    ReadAheadPolicy policy;
    std::uint64_t second;  // read after 1000
    std::uint64_t third;
    bool secondHits;
    bool thirdHits;
  } cases[] = {
      // Sliding: the prefetch goes on behind the hit and answers 1060 too.
      {ReadAheadPolicy::kSlide, 1030, 1060, true, true},
      // Aborting: the hit stops the prefetch near 1050; 1060 misses.
      {ReadAheadPolicy::kAbort, 1030, 1060, true, false},
      // Sliding: 1060 is not read yet when asked, a miss.
      {ReadAheadPolicy::kSlide, 1060, 1062, false, true},
  };
  for (const auto& c : cases) {
    Reader read(Cached(c.policy));
    read(1000);
    EXPECT_EQ(read(c.second) == kHit, c.secondHits) << c.second;
    EXPECT_EQ(read(c.third) == kHit, c.thirdHits) << c.third;
  }
  // Continuing: a read inside the segment that the prefetch has not reached
  // waits for it, paying no miss and no turn: sector 1060 passes 60 sectors
  // after the first read's end.
  Reader waits(Cached(ReadAheadPolicy::kContinue));
  waits(1000);
  EXPECT_EQ(waits(1060), 60 * kSectorTicks + 200);
  Reader misses(Cached(ReadAheadPolicy::kSlide));
  misses(1000);
  EXPECT_GT(misses(1060), kTestRevolutionTicks);
}

// A prefetch reads the platter: the first sectors of the next track, after
// a head switch or a cylinder switch with its own skew, come when a read
// straight from the platter would have them.
TEST(DrivePhysicsTest, APrefetchCrossesToTheNextTrackAsTheHeadsDo) {
  DriveModel plain = Steady();
  DriveModel cached = plain;
  cached.harder.readAheadSectors = 4096;
  cached.harder.readAheadPolicy = ReadAheadPolicy::kContinue;
  // Track 0 ends at 1000 (a head switch), cylinder 0 at 2000.
  for (const auto& [lead, next] : {std::pair<std::uint64_t, std::uint64_t>{990, 1005},
                                   {1990, 2005}, {1990, 2100}}) {
    Reader platter(plain);
    Reader prefetch(cached);
    platter(lead);
    prefetch(lead);
    EXPECT_EQ(prefetch(next), platter(next)) << lead << " " << next;
  }
}

TEST(DrivePhysicsTest, SeveralSegmentsKeepTwoStreamsAnswered) {
  // Two streams far apart, read in turn: one segment is refilled by each
  // stream's miss, two keep both.
  for (const int segments : {1, 2}) {
    Reader read(Cached(ReadAheadPolicy::kSlide, segments));
    read(1000);
    read(30000);
    EXPECT_EQ(read(1010) == 5000 + 200, segments == 2) << segments;
  }
}

TEST(DrivePhysicsTest, CompletionNoiseIsLateAlwaysAndSometimesVeryLate) {
  DriveModel model;
  model.sectors = 1000000;
  model.latencyUs = 100;
  model.overheadUs = 0;
  model.overheadJitterUs = 0;
  model.harder.completionJitterUs = 30;
  model.harder.completionTailShare = 0.02;
  model.harder.completionTailMinUs = 200;
  FlatLatency noisy(model);
  double sum = 0;
  std::int64_t longest = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::int64_t ticks = noisy.ReadTicks({});
    ASSERT_GE(ticks, 1000);
    sum += static_cast<double>(ticks - 1000);
    longest = std::max(longest, ticks);
  }
  // Exponential mean 300 ticks plus 2 % of a tail whose mean is 6000.
  EXPECT_NEAR(sum / 20000, 300 + 0.02 * 6000, 60);
  EXPECT_GT(longest, 1000 + 20000);
  EXPECT_LE(longest, 1000 + 100000 + 10 * 3000);
}

TEST(DrivePhysicsTest, ALateWakingHostAddsMoreTheLongerTheReadWaited) {
  const struct {
    double latencyUs;
    std::int64_t lateTicks;
  } cases[] = {{300, 0}, {1000, 1500}, {3000, 1950}, {5500, 2600}, {8000, 3250}};
  for (const auto& c : cases) {
    DriveModel model;
    model.sectors = 1000000;
    model.latencyUs = c.latencyUs;
    model.overheadUs = 0;
    model.overheadJitterUs = 0;
    model.harder.wakeDelay = true;
    FlatLatency device(model);
    EXPECT_EQ(device.ReadTicks({}), std::llround(c.latencyUs * 10) + c.lateTicks)
        << c.latencyUs;
  }
}

TEST(DrivePhysicsTest, StallsHoldEveryCompletionPastThemOnBothKinds) {
  // 250 us frozen at the start of every 4 ms: no completion is seen inside.
  const auto stalled = [](DriveModel model) {
    model.harder.stallPeriodUs = 4000;
    model.harder.stallUs = 250;
    return model;
  };
  DriveModel flat;
  flat.sectors = 1000000;
  flat.latencyUs = 90;
  FlatLatency device(stalled(flat));
  DiskMechanics disk(stalled(Steady()));
  for (DeviceTiming* timing : {static_cast<DeviceTiming*>(&device),
                               static_cast<DeviceTiming*>(&disk)}) {
    std::int64_t now = 0;
    int held = 0;
    for (std::uint64_t i = 0; i < 2000; ++i) {
      const std::uint64_t lba = 100 + 20 * (i % 40);
      now += timing->ReadTicks({now, static_cast<std::int64_t>(lba * 512), lba, 1, i});
      EXPECT_GE(now % 40000, 2500) << i;
      held += now % 40000 == 2500;
    }
    EXPECT_GT(held, 0);
  }
}

TEST(DrivePhysicsTest, AWobblingSpindleMovesSingleIntervalsButKeepsTheTurn) {
  DriveModel model = Steady();
  model.harder.wobbleShare = 0.01;
  model.harder.wobblePeriodS = 0.05;
  Reader read(model);
  // Stride 5: every read inside its track, 500 ticks on a steady spindle.
  const std::vector<std::int64_t> ticks = read.Strided(100, 5, 170);
  const auto [low, high] = std::minmax_element(ticks.begin(), ticks.end());
  // The pace follows the speed, 1 % either way; a whole turn stays a turn.
  EXPECT_LT(*low, 500);
  EXPECT_GT(*high, 500);
  EXPECT_GE(*low, 490);
  EXPECT_LE(*high, 510);
}

TEST(DrivePhysicsTest, ModelFilesNameTheNewSettingsAndRefuseNonsense) {
  DriveModel model;
  std::string error;
  ASSERT_TRUE(ParseDriveModel(
      R"({"preset": "7200", "physicalBlockBytes": 4096,
          "readAheadSectors": 128, "readAheadPolicy": "abort",
          "readAheadSegments": 4,
          "completionJitter": {"meanUs": 40, "tailShare": 0.01, "tailMinUs": 300},
          "stalls": {"periodUs": 4000, "lengthUs": 250},
          "wobble": {"share": 0.001, "periodS": 2}, "wakeDelay": true,
          "zones": [{"cylinders": 30000, "sectorsPerTrack": 2000,
                     "headSectorsPerTrack": [2000, 1904]}]})",
      &model, &error))
      << error;
  EXPECT_EQ(model.physicalBlockBytes, 4096u);
  EXPECT_EQ(model.harder.readAheadPolicy, ReadAheadPolicy::kAbort);
  EXPECT_EQ(model.harder.readAheadSegments, 4);
  EXPECT_EQ(model.harder.completionTailMinUs, 300);
  EXPECT_EQ(model.harder.stallUs, 250);
  EXPECT_EQ(model.harder.wobblePeriodS, 2);
  EXPECT_TRUE(model.harder.wakeDelay);
  EXPECT_EQ(model.zones[0].headSectorsPerTrack, (std::vector<int>{2000, 1904}));
  for (const char* bad : {
           R"({"preset": "7200", "physicalBlockBytes": 3000})",
           R"({"preset": "7200", "physicalBlockBytes": 4096})",  // 2279 a track
           R"({"preset": "7200_8tb", "physicalBlockBytes": 512})",
           R"({"preset": "7200", "readAheadPolicy": "guess"})",
           R"({"preset": "7200", "readAheadSegments": 0})",
           R"({"preset": "7200", "completionJitter": {"tailShare": 2}})",
           R"({"preset": "7200", "completionJitter": {"meanus": 2}})",
           R"({"preset": "7200", "stalls": {"periodUs": 100, "lengthUs": 100}})",
           R"({"preset": "7200", "wobble": {"share": 0.2, "periodS": 1}})",
           R"({"preset": "7200", "wobble": {"share": 0.01}})",
           R"({"preset": "7200", "wakeDelay": 1})",
           R"({"preset": "7200", "zones": [{"cylinders": 30000,
               "sectorsPerTrack": 2000, "headSectorsPerTrack": [2000]}]})",
           R"({"preset": "7200", "zones": [{"cylinders": 30000,
               "sectorsPerTrack": 2000, "headSectorsPerTrack": [2000, 0]}]})",
       }) {
    EXPECT_FALSE(ParseDriveModel(bad, &model, &error)) << bad;
  }
}

}  // namespace
}  // namespace qv::sim
