// The period analysis on read times from the simulated drive where a rhythm
// is not a revolution: a cache answering some reads, cache answers at a
// regular spacing, and a host that wakes later after longer waits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "drive/drive_facts.h"
#include "platform/sim/drive_presets.h"
#include "platform/sim/model_file.h"
#include "platform/sim/simulated_platform.h"
#include "probe/period_analysis.h"
#include "probe/strided_times.h"
#include "tests/support/platform_override.h"

namespace qv {
namespace {

// The first reads carry the seek to the probe.
constexpr int kSkipped = 8;

sim::DriveModel Model(const std::string& json) {
  sim::DriveModel model;
  std::string error;
  EXPECT_TRUE(sim::ParseDriveModel(json, &model, &error)) << error;
  return model;
}

// The read times of one strided probe from the start of drive 0.
std::vector<double> StridedTimes(sim::SimulatedPlatform& machine, int step, int reads) {
  PlatformOverride use(machine);
  std::vector<double> ms(reads);
  std::int64_t position = 0;
  int stride = 0;
  EXPECT_TRUE(ProbeStridedTimes(AskDriveFacts(0, ""), step, reads, position, true,
                                ms.data(), &stride));
  EXPECT_EQ(stride, step);
  return std::vector<double>(ms.begin() + kSkipped, ms.end());
}

std::vector<double> StridedTimes(const sim::DriveModel& model, int step, int reads) {
  sim::SimulatedPlatform machine;
  machine.AddDrive(0, model);
  return StridedTimes(machine, step, reads);
}

ProbePeriod Analyse(const std::vector<double>& ms, int step) {
  return AnalyseProbePeriod(ms.data(), static_cast<int>(ms.size()), step);
}

TEST(PeriodConsistencyTest, ACacheAnsweringSomeReadsBehindASlowHostGivesNoWrongPeriod) {
  // Commands too slow for the stride's passage, and a read-ahead segment of
  // one and a half to two and a half strides: cache answers and reads that
  // wait for the platter alternate, and neither paces the track.
  for (const int segment : {150, 200, 250}) {
    SCOPED_TRACE(segment);
    const ProbePeriod p = Analyse(
        StridedTimes(Model(R"({"preset": "7200", "overheadUs": 600, "readAheadSectors": )" +
                           std::to_string(segment) + R"(, "cacheHitUs": 15})"),
                     100, 800),
        100);
    if (p.fits()) {
      EXPECT_NEAR(p.rpm(), 7200, 7200 * 0.005);
    } else {
      EXPECT_EQ(p.misfit, PeriodMisfit::kContradicted);
    }
  }
}

TEST(PeriodConsistencyTest, CacheAnswersAtARegularSpacingAreNoTracks) {
  // Reads that each wait a turn, and every seventh answered from a cache at
  // once: the fast answers fall a fixed number of sectors apart, as track
  // crossings would, but come sooner than the platter could bring a sector.
  sim::SimulatedPlatform machine;
  machine.AddScriptedDrive(0, 1 << 24, [](std::uint64_t i, std::int64_t) {
    return i % 7 == 6 ? 1000 : 87300;  // 0.1 ms, 8.73 ms
  });
  const ProbePeriod p = Analyse(StridedTimes(machine, 100, 800), 100);
  EXPECT_FALSE(p.fits()) << p.rpm();
}

TEST(PeriodConsistencyTest, OnlyIntervalsBetweenLikeWaitsPaceTheTrack) {
  // The host sees each completion later the longer it waited for it (a
  // deeper idle state): track crossings look longer and the reads after
  // them shorter. The analysis compares only reads after like waits, so the
  // period stays true.
  const std::vector<double> exact = StridedTimes(*sim::FindPreset("7200"), 200, 2000);
  const auto wakeMs = [](double wait) { return 0.1 + 0.045 * std::min(wait, 5.0); };
  std::vector<double> seen = exact;
  for (std::size_t i = 1; i < seen.size(); ++i) {
    seen[i] += wakeMs(exact[i]) - wakeMs(exact[i - 1]);
  }
  const ProbePeriod p = Analyse(seen, 200);
  ASSERT_TRUE(p.fits()) << TextOf(p.misfit).name;
  EXPECT_NEAR(p.rpm() / sim::TrueRpm(*sim::FindPreset("7200")), 1, 1e-4);
}

TEST(PeriodConsistencyTest, CompletionNoiseLeavesThePeriodUnbiased) {
  // The host sees every completion late by an exponential draw and a few
  // very late: single intervals scatter both ways, and choosing the reads
  // that look alike must not choose their noise.
  const sim::DriveModel model = Model(
      R"({"preset": "4200", "completionJitter": {"meanUs": 60, "tailShare": 0.01,)"
      R"( "tailMinUs": 500}})");
  const ProbePeriod p = Analyse(StridedTimes(model, 40, 4096), 40);
  ASSERT_TRUE(p.fits()) << TextOf(p.misfit).name;
  EXPECT_NEAR(p.rpm() / sim::TrueRpm(model), 1, 0.003);
}

TEST(PeriodConsistencyTest, ReadsAtDescendingAddressesTimeTheTurnPastAForwardReadAhead) {
  // Each read waits for its sector to come round from a stride ahead: a turn
  // less the stride, which a forward read-ahead never shortens. Behind a host
  // slower than the stride's passage, ascending reads of the same drive meet
  // its cache half the time.
  const struct {
    const char* model;
    int step;
  } cases[] = {
      {R"({"preset": "7200"})", 200},
      {R"({"preset": "10000", "overheadUs": 1000, "readAheadSectors": 128,)"
       R"( "readAheadPolicy": "slide", "cacheHitUs": 15, "missOverheadUs": 150})",
       160},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    const sim::DriveModel model = Model(c.model);
    const ProbePeriod p = Analyse(StridedTimes(model, -c.step, 400), -c.step);
    ASSERT_TRUE(p.fits()) << TextOf(p.misfit).name;
    EXPECT_EQ(p.turnsWaited, 1);
    EXPECT_NEAR(p.rpm() / sim::TrueRpm(model), 1, 0.001);
  }
}

// Heads of their own lengths on 512-byte blocks over 4096-byte sectors, at
// strides of no whole number of physical sectors: each read of a track
// takes one of two times, and a track's mean depends on where it begins,
// so the tracks' means do not pace their heads.
TEST(PeriodConsistencyTest, StridesAcrossPhysicalSectorsOfHeadsOfTheirOwnLengthsStayTrue) {
  const sim::DriveModel model = Model(R"({"preset": "7200_512e", "heads": 3, "zones": [
      {"cylinders": 40000, "sectorsPerTrack": 2280, "headSectorsPerTrack": [2280, 2184, 2096]},
      {"cylinders": 40000, "sectorsPerTrack": 1672, "headSectorsPerTrack": [1672, 1600, 1528]}]})");
  sim::SimulatedPlatform machine;
  machine.AddDrive(0, model);
  PlatformOverride use(machine);
  const DriveFacts facts = AskDriveFacts(0, "");
  std::vector<double> ms(4096);
  std::int64_t position = 0;  // each probe where the last one ended
  int fitting = 0;
  for (int step = 150; step <= 185; ++step) {
    int stride = 0;
    ASSERT_TRUE(ProbeStridedTimes(facts, step, 4096, position, true, ms.data(), &stride));
    const ProbePeriod p = AnalyseProbePeriod(ms.data() + kSkipped, 4096 - kSkipped, step);
    if (!p.fits()) continue;
    ++fitting;
    EXPECT_NEAR(p.rpm(), 7200, 7200 * 1e-3) << step;
  }
  EXPECT_GT(fitting, 0);
}

}  // namespace
}  // namespace qv
