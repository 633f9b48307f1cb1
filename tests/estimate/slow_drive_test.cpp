// A drive too slow to measure: every probe has a budget, and a run whose
// probe overran it ends there, without a result, and says why; in virtual
// minutes where it would otherwise take days.
#include <gtest/gtest.h>

#include <string>

#include "estimate/estimation_context.h"
#include "estimate/estimation_run.h"
#include "estimate/quick_run.h"
#include "platform/sim/drive_presets.h"
#include "platform/sim/simulated_platform.h"
#include "probe/probe_deadline.h"
#include "tests/support/platform_override.h"

namespace qv {
namespace {

constexpr const char* kTooSlow = "読み取りが遅すぎて測定できません：";

sim::DriveModel SlowDrive(double overheadUs) {
  sim::DriveModel model = *sim::FindPreset("7200");
  model.overheadUs = overheadUs;
  model.overheadJitterUs = 0;
  return model;
}

TEST(ProbeDeadline, PassesOnlyBeyondTheBudgetAndNotesTheDrive) {
  ForgetSlowDrive();
  const std::int64_t frequency = 1000;
  const ProbeDeadline deadline(5000, frequency);
  const std::int64_t budget = static_cast<std::int64_t>(kProbeBudgetSeconds) * frequency;
  EXPECT_FALSE(deadline.Passed(5000 + budget, 7));
  EXPECT_EQ(LastSlowDrive().reads, 0);
  EXPECT_TRUE(deadline.Passed(5000 + 2 * budget, 9));
  EXPECT_EQ(LastSlowDrive().reads, 9);
  EXPECT_DOUBLE_EQ(LastSlowDrive().seconds, 2 * kProbeBudgetSeconds);
  ForgetSlowDrive();
  EXPECT_EQ(LastSlowDrive().reads, 0);
}

// The drive gives up where it becomes too slow: 10 s a read in the
// warm-up already, 25 ms a read (with a turn's wait) in the first probe
// of the sweep, whose 4096 reads then take well over the budget.
TEST(SlowDriveRun, EndsAtTheFirstProbeThatOverrunsWithoutAReport) {
  const struct {
    double overheadUs;
    const char* lastLineBefore;
  } cases[] = {
      {1e7, "まずはウォーミングアップ  ： 失敗\r\n"},
      {25000, "回目： 失敗  (step="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.overheadUs);
    sim::SimulatedPlatform machine;
    machine.AddDrive(0, SlowDrive(c.overheadUs));
    PlatformOverride use(machine);
    EstimationContext context;
    context.m_selectedDrive = 0;
    RunRecord record;
    RunEstimation(context, &record);
    EXPECT_FALSE(record.reported);
    EXPECT_TRUE(context.m_resultText.empty());
    const std::string& log = context.m_allText;
    const std::size_t reason = log.find(kTooSlow);
    ASSERT_NE(reason, std::string::npos) << log;
    EXPECT_NE(log.rfind(c.lastLineBefore, reason), std::string::npos) << log;
    EXPECT_EQ(log.find("\r\n", reason), log.size() - 2) << "the reason ends the log";
    // Within a few budgets of virtual time, not days.
    EXPECT_LT(machine.VirtualTime() / sim::kTicksPerSecond, 10 * kProbeBudgetSeconds);
  }
}

TEST(SlowDriveRun, AQuickRunGivesUpAfterItsFirstProbe) {
  sim::SimulatedPlatform machine;
  machine.AddDrive(0, SlowDrive(1e7));
  PlatformOverride use(machine);
  EstimationContext context;
  context.m_selectedDrive = 0;
  QuickRecord record;
  RunQuickEstimation(context, &record);
  EXPECT_FALSE(record.done);
  EXPECT_TRUE(context.m_resultText.empty());
  EXPECT_NE(context.m_allText.find(kTooSlow), std::string::npos);
  EXPECT_EQ(context.m_allText.find("内周"), std::string::npos);
  EXPECT_LT(machine.VirtualTime() / sim::kTicksPerSecond, 2 * kProbeBudgetSeconds);
}

}  // namespace
}  // namespace qv
