// The quick run: its short log, the strides it chooses, and the same block
// as the full run.
#include "estimate/quick_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive/drive_facts.h"
#include "estimate/estimation_context.h"
#include "platform/sim/drive_presets.h"
#include "platform/sim/model_file.h"
#include "platform/sim/simulated_platform.h"
#include "tests/support/platform_override.h"

namespace qv {
namespace {

QuickRecord QuickRun(const sim::DriveModel& model, EstimationContext& context) {
  sim::SimulatedPlatform machine;
  machine.AddDrive(0, model);
  PlatformOverride use(machine);
  context.m_selectedDrive = 0;
  QuickRecord record;
  RunQuickEstimation(context, &record);
  return record;
}

TEST(QuickRunTest, TimesBothZonesWithAFewProbesAndWritesTheBlock) {
  EstimationContext context;
  const QuickRecord r = QuickRun(*sim::FindPreset("5400"), context);
  ASSERT_TRUE(r.done);
  EXPECT_EQ(r.outer.count, kQuickProbes);
  EXPECT_EQ(r.inner.count, kQuickProbes);
  for (const QuickZone* zone : {&r.outer, &r.inner}) {
    for (int i = 0; i < zone->count; ++i) {
      const ProbePeriod& p = zone->probe[i];
      EXPECT_TRUE(p.fits());
      // A few reads a track, so that crossings are many.
      EXPECT_GT(p.sectorsPerTrack / p.step, 4);
      EXPECT_LT(p.sectorsPerTrack / p.step, 8);
    }
  }
  EXPECT_DOUBLE_EQ(r.second.period.rpm, 5400.0);
  EXPECT_TRUE(r.second.againstSelfReport);
  EXPECT_EQ(context.m_allText.rfind("-↓-途中経過(短縮)", 0), 0u);
  EXPECT_EQ(context.m_resultText.rfind("====== 検算(回転周期と自己申告) ", 0), 0u);
  EXPECT_EQ(context.m_allText.substr(context.m_allText.size() -
                                     context.m_resultText.size()),
            context.m_resultText);
}

// Every read waits a turn behind this host: the timed probes' fewest reads
// would overrun the run's budget.
sim::DriveModel SlowHost(const char* preset, double overheadUs) {
  sim::DriveModel model = *sim::FindPreset(preset);
  model.overheadUs = overheadUs;
  model.overheadJitterUs = 250;
  return model;
}

TEST(QuickRunTest, ASlowHostGetsFewerReadsToKeepWithinTheBudgetAndSaysSo) {
  EstimationContext context;
  const QuickRecord r = QuickRun(SlowHost("5400", 2000), context);
  ASSERT_TRUE(r.done);
  // The pace of a probe is foreseen, not known: within a few reads (the
  // fewest reads of every probe would take a tenth more).
  EXPECT_LE(r.outer.driveMs + r.inner.driveMs, kQuickBudgetMs + 100);
  EXPECT_GT(r.outer.cutReads + r.inner.cutReads, 0);
  EXPECT_EQ(r.outer.count, kQuickProbes);
  EXPECT_EQ(r.inner.count, kQuickProbes);
  EXPECT_DOUBLE_EQ(r.second.period.rpm, 5400.0);
  EXPECT_NE(context.m_allText.find("時間を29秒に収めるため、読み取りを"), std::string::npos);
}

TEST(QuickRunTest, AProbeWithTooFewReadsLeftIsLeftOutButNotTheZonesFirstTwo) {
  sim::SimulatedPlatform machine;
  machine.AddDrive(0, SlowHost("5400", 2000));
  PlatformOverride use(machine);
  const DriveFacts facts = AskDriveFacts(0, "");
  QuickZone zone;
  zone.budgetMs = 4000;  // about the first probe's reads alone
  ASSERT_TRUE(ProbeZonePeriod(nullptr, facts, true, zone));
  EXPECT_EQ(zone.count, 2);
  EXPECT_EQ(zone.skippedProbes, kQuickProbes - 2);
  EXPECT_TRUE(zone.probe[0].fits());
}

// A host whose time per command lies at the passage of the first timed
// stride: some reads arrive in time, some wait a turn, and that probe shows
// no tracks. The later strides go where every read waits a turn.
TEST(QuickRunTest, StridesAtTheHostsOwnPaceGiveWayToFinerOnes) {
  sim::DriveModel model = *sim::FindPreset("7200");
  model.overheadUs = 1300;
  model.overheadJitterUs = 150;
  sim::SimulatedPlatform machine;
  machine.AddDrive(0, model);
  PlatformOverride use(machine);
  const DriveFacts facts = AskDriveFacts(0, "");
  QuickZone zone;
  zone.budgetMs = kQuickBudgetMs / 2;
  ASSERT_TRUE(ProbeZonePeriod(nullptr, facts, true, zone));
  ASSERT_EQ(zone.count, kQuickProbes);
  EXPECT_FALSE(zone.probe[0].fits());
  for (int i = 1; i < kQuickProbes; ++i) {
    EXPECT_LT(zone.step[i], zone.step[0] * 3 / 4) << i;
    EXPECT_TRUE(zone.probe[i].fits()) << i;
    EXPECT_EQ(zone.probe[i].turnsWaited, 1) << i;
  }
  EXPECT_LE(zone.driveMs, zone.budgetMs + 100);
  EXPECT_NEAR(CombineZone(zone.probe, zone.count).rpm, 7200, 7200 * 5e-4);
}

// Heads of their own track lengths, a few per cent apart, on a disk of
// 4096-byte blocks: the first probe of a zone sees a cylinder or two, too
// few reads at each head's pace for the mode to tell them apart.
TEST(QuickRunTest, ManyHeadsOfTheirOwnLengthsGiveThePeriodInBothZones) {
  const struct {
    const char* name;
    std::vector<int> cylinders;
    std::vector<std::vector<int>> heads;
  } cases[] = {
      {"six heads", {30000, 30000},
       {{3908, 3806, 3707, 3602, 3501, 3405}, {3306, 3203, 3105, 3002, 2907, 2803}}},
      {"five heads, odd cylinder counts", {36001, 36003},
       {{3811, 3709, 3598, 3493, 3389}, {3102, 3015, 2923, 2834, 2747}}},
  };
  for (const auto& c : cases) {
    sim::DriveModel model = *sim::FindPreset("7200_8tb");
    model.heads = static_cast<int>(c.heads[0].size());
    model.zones.resize(c.heads.size());
    for (std::size_t z = 0; z < c.heads.size(); ++z) {
      model.zones[z].cylinders = c.cylinders[z];
      model.zones[z].sectorsPerTrack = c.heads[z][0];
      model.zones[z].headSectorsPerTrack = c.heads[z];
    }
    EstimationContext context;
    const QuickRecord r = QuickRun(model, context);
    ASSERT_TRUE(r.done) << c.name;
    for (const QuickZone* zone : {&r.outer, &r.inner}) {
      ASSERT_EQ(zone->count, kQuickProbes) << c.name;
      for (int i = 0; i < zone->count; ++i) EXPECT_TRUE(zone->probe[i].fits()) << c.name << i;
    }
    EXPECT_NEAR(r.second.period.rpm, 7200, 7200 * 1e-3) << c.name;
    EXPECT_EQ(r.second.period.confidence, Confidence::kHigh) << c.name;
  }
}

TEST(QuickRunTest, ADeviceWithoutTracksStopsAfterTheFirstProbe) {
  EstimationContext context;
  const QuickRecord r = QuickRun(*sim::FindPreset("ssd"), context);
  ASSERT_TRUE(r.done);
  EXPECT_EQ(r.outer.count, 1);
  EXPECT_EQ(r.second.period.reason, PeriodReason::kNoRhythm);
  EXPECT_EQ(r.second.verdict, Verdict::kNonRotating);  // as the preset reports
}

TEST(QuickRunTest, AnUnreadableDriveEndsWithoutABlock) {
  sim::SimulatedPlatform machine;
  PlatformOverride use(machine);
  EstimationContext context;
  context.m_selectedDrive = 3;
  QuickRecord r;
  RunQuickEstimation(context, &r);
  EXPECT_FALSE(r.done);
  EXPECT_TRUE(context.m_resultText.empty());
}

}  // namespace
}  // namespace qv
