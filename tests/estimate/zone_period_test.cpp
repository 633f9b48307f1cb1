// The period of a zone and of a run from probes of several strides on the
// simulated drive: physical sectors behind logical blocks, waited turns
// counted across strides, and a host stall that keeps its spacing in time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "estimate/estimation_context.h"
#include "estimate/estimation_run.h"
#include "estimate/period_combination.h"
#include "estimate/quick_run.h"
#include "platform/sim/model_file.h"
#include "platform/sim/simulated_platform.h"
#include "tests/support/platform_override.h"

namespace qv {
namespace {

sim::DriveModel Model(const std::string& json) {
  sim::DriveModel model;
  std::string error;
  EXPECT_TRUE(sim::ParseDriveModel(json, &model, &error)) << error;
  return model;
}

QuickRecord QuickRunOn(sim::SimulatedPlatform& machine) {
  PlatformOverride use(machine);
  EstimationContext context;
  context.m_selectedDrive = 0;
  QuickRecord record;
  RunQuickEstimation(context, &record);
  return record;
}

QuickRecord QuickRunOn(const sim::DriveModel& model) {
  sim::SimulatedPlatform machine;
  machine.AddDrive(0, model);
  return QuickRunOn(machine);
}

RunRecord FullRunOn(const sim::DriveModel& model, bool addProbes = true,
                    std::string* text = nullptr) {
  sim::SimulatedPlatform machine;
  machine.AddDrive(0, model);
  PlatformOverride use(machine);
  EstimationContext context;
  context.m_selectedDrive = 0;
  context.m_addProbes = addProbes;
  RunRecord record;
  RunEstimation(context, &record);
  if (text != nullptr) *text = context.m_allText;
  return record;
}

// Either the true speed or no period because the turns could not be counted.
void ExpectTrueOrTurnsUnresolved(const RunPeriod& period, double rpm) {
  if (period.rpm > 0) {
    EXPECT_NEAR(period.rpm, rpm, rpm * 0.005);
  } else {
    EXPECT_EQ(period.reason, PeriodReason::kTurnsUnresolved);
  }
}

std::string LongTurnaround(const char* preset, int overheadUs) {
  return std::string(R"({"preset": ")") + preset + R"(", "overheadUs": )" +
         std::to_string(overheadUs) + "}";
}

sim::DriveModel FiveTwelveE(int rpm, int spt) {
  return Model(R"({"preset": "5400", "rpm": )" + std::to_string(rpm) +
               R"(, "physicalBlockBytes": 4096, "zones": [{"cylinders": 30000, )"
               R"("sectorsPerTrack": )" + std::to_string(spt) +
               R"(}, {"cylinders": 30000, "sectorsPerTrack": )" +
               std::to_string(spt / 16 * 8) + "}]}");
}

TEST(ZonePeriodTest, TheSweepTakesBothIntervalLevelsOfPhysicalSectorsAsThePace) {
  // 4096-byte sectors behind 512-byte blocks, short tracks: a read ends
  // when its physical sector has passed, so the sweep's strides see two
  // interval levels a physical sector apart, too far apart to be jitter.
  for (const int spt : {1200, 1304, 1616}) {
    SCOPED_TRACE(spt);
    EXPECT_NEAR(FullRunOn(FiveTwelveE(5400, spt)).second.period.rpm, 5400, 5400 * 0.005);
  }
}

TEST(ZonePeriodTest, TheQuickRunReadsWholePhysicalSectorsOfTracksOfAnyLength) {
  for (const int spt : {1888, 1936, 2464}) {
    SCOPED_TRACE(spt);
    sim::SimulatedPlatform machine;
    machine.AddDrive(0, FiveTwelveE(7200, spt));
    machine.SetRecording(true);
    const QuickRecord quick = QuickRunOn(machine);
    EXPECT_NEAR(quick.second.period.rpm, 7200, 7200 * 0.005);
    int strided = 0;
    for (const sim::ReadRecord& read : machine.reads()) {
      strided += read.offset % 4096 == 0;
    }
    EXPECT_EQ(strided, static_cast<int>(machine.reads().size()));
  }
}

// A two-head disk of 16 zones from `outerSpt` down to half of it, whose host
// wakes later the longer it waited for a read, with a little noise.
sim::DriveModel LateWaking(double rpm, int outerSpt) {
  sim::DriveModel model;
  model.rpm = rpm;
  model.heads = 2;
  for (int z = 0; z < 16; ++z) {
    sim::Zone zone;
    zone.cylinders = 20000;
    zone.sectorsPerTrack = static_cast<int>(std::lround(outerSpt * (1 - 0.5 * z / 15.0)));
    model.zones.push_back(zone);
  }
  model.headSwitchMs = 1.0;
  model.seek = {1.0, 80000, 6.5, 17.0};
  model.overheadUs = 30;
  model.overheadJitterUs = 10;
  model.seed = 7;
  model.harder.wakeDelay = true;
  model.harder.completionJitterUs = 20;
  return model;
}

TEST(ZonePeriodTest, AHostThatWakesLaterAfterLongerWaitsLeavesThePeriodTrue) {
  // Crossings wait longer than the reads of a track, so the host sees them
  // end later and starts the read after them late: only reads that began
  // and ended after like waits may bound a stretch of a track.
  int periods = 0;
  for (const int spt : {1832, 2240, 3072}) {
    SCOPED_TRACE(spt);
    const double rpm = QuickRunOn(LateWaking(10000, spt)).second.period.rpm;
    if (rpm <= 0) continue;
    ++periods;
    EXPECT_NEAR(rpm, 10000, 10000 * 0.005);
  }
  EXPECT_GT(periods, 0);
}

TEST(ZonePeriodTest, TurnsWaitedAreCountedAcrossTheQuickRunsStrides) {
  // Commands that take longer than one or two revolutions: every read waits
  // two or three turns, which one stride alone cannot tell from one turn
  // fewer or more. A wrong count gives each stride its own period.
  const struct {
    const char* preset;
    int overheadUs;
    double rpm;
  } cases[] = {{"10000", 13000, 10000}, {"7200", 13000, 7200}, {"5400", 20000, 5400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preset + std::to_string(c.overheadUs));
    const QuickRecord r = QuickRunOn(Model(LongTurnaround(c.preset, c.overheadUs)));
    ASSERT_GT(r.second.period.rpm, 0) << TextOf(r.second.period.reason).name;
    EXPECT_NEAR(r.second.period.rpm, c.rpm, c.rpm * 0.005);
    EXPECT_GE(r.second.period.outer.probesUsed, 2);
  }
}

TEST(ZonePeriodTest, TurnsTooManyToCountGiveNoPeriod) {
  // Four turns a read: one more or less spreads the strides' periods too
  // little to tell; the quick run has no period rather than a wrong one.
  ExpectTrueOrTurnsUnresolved(
      QuickRunOn(Model(LongTurnaround("10000", 20000))).second.period, 10000);
}

TEST(ZonePeriodTest, ASweepOfAlikeStridesThatWaitedTurnsGivesNoPeriod) {
  // Behind a slow host the sweep's strides are a few sectors each: every
  // read waits two turns or one, and no stride can tell which.
  const RunRecord r = FullRunOn(Model(LongTurnaround("10000", 9000)));
  ASSERT_TRUE(r.reported);
  ExpectTrueOrTurnsUnresolved(r.second.period, 10000);
}

TEST(ZonePeriodTest, AStallAtAFixedTimeIsNoRevolution) {
  // A device without rotation whose host stalls for 0.25 ms every 4 ms: the
  // slow reads come the same time apart whatever the stride, so their
  // "track" grows with the stride.
  sim::SimulatedPlatform machine;
  std::int64_t now = 0;
  machine.AddScriptedDrive(0, 1 << 26, [now](std::uint64_t, std::int64_t) mutable {
    constexpr std::int64_t kRead = 1050;      // 0.105 ms
    constexpr std::int64_t kPeriod = 40000;   // 4 ms
    constexpr std::int64_t kStall = 2500;     // 0.25 ms
    const std::int64_t end = now + kRead;
    const std::int64_t ticks = end / kPeriod != now / kPeriod ? kRead + kStall : kRead;
    now += ticks;
    return ticks;
  });
  const QuickRecord r = QuickRunOn(machine);
  EXPECT_EQ(r.second.period.rpm, 0);
  EXPECT_EQ(r.second.period.reason, PeriodReason::kStall);
}

// A read-ahead that answers the sweeps' strided reads behind a slow host
// leaves the report's own probes without a period; the quick run's probes,
// added after the report, find it, and nothing before the block changes.
TEST(AddedProbes, GiveThePeriodWhereTheReportsProbesFindNoneAndLeaveTheReport) {
  const sim::DriveModel model = Model(
      R"({"preset": "5400", "overheadUs": 1000, "readAheadSectors": 64, )"
      R"("readAheadPolicy": "abort", "cacheHitUs": 15})");
  std::string withText;
  std::string withoutText;
  const RunRecord with = FullRunOn(model, true, &withText);
  const RunRecord without = FullRunOn(model, false, &withoutText);
  ASSERT_TRUE(with.reported);
  EXPECT_EQ(without.second.period.rpm, 0);
  EXPECT_EQ(without.second.added.probes, 0);

  const AddedProbes& added = with.second.added;
  EXPECT_TRUE(added.used);
  EXPECT_FALSE(added.failed);
  EXPECT_EQ(added.replaced.rpm, 0);
  EXPECT_GE(added.probes, 4);
  EXPECT_GT(added.driveSeconds, 0);
  EXPECT_LE(added.driveSeconds, 10);
  EXPECT_NEAR(with.second.period.rpm, 5400, 5400 * 0.005);
  EXPECT_GE(with.second.period.confidence, Confidence::kMedium);

  const std::string block = "====== 検算";
  const std::size_t at = withText.find(block);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(withText.substr(0, at), withoutText.substr(0, withoutText.find(block)));
  EXPECT_NE(withText.find("追加の測定　　　　　　：　物理ブロック単位の stride で外周・内周 計 ", at),
            std::string::npos)
      << withText.substr(at);
  EXPECT_NE(withText.find("こちらの周期を採りました", at), std::string::npos);
  EXPECT_EQ(withoutText.find("追加の測定"), std::string::npos);
}

}  // namespace
}  // namespace qv
