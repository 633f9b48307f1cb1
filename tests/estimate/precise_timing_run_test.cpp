// Both runs hold precise timing on the platform for every read they time,
// and give it back before they end, also when they stop early.
#include <gtest/gtest.h>

#include <string>

#include "estimate/estimation_context.h"
#include "estimate/estimation_run.h"
#include "estimate/quick_run.h"
#include "platform/sim/simulated_platform.h"
#include "tests/support/platform_override.h"

namespace qv {
namespace {

TEST(PreciseTimingRun, EveryTimedReadIsHeldAndTheHoldEndsWithTheRun) {
  const struct {
    const char* name;
    bool quick;
    int failingRead;  // -1: none
  } cases[] = {
      {"full", false, -1},
      {"full, stopped by a failed read", false, 1},
      {"quick", true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimulatedPlatform machine;
    int reads = 0;
    int unheld = 0;
    machine.AddScriptedDrive(0, 100000000, [&](std::uint64_t, std::int64_t) {
      ++reads;
      unheld += machine.PreciseTimingHolds() != 1;
      return std::int64_t{1000};
    });
    if (c.failingRead >= 0) machine.FailReadAfter(0, c.failingRead);
    PlatformOverride use(machine);
    EstimationContext context;
    context.m_selectedDrive = 0;
    if (c.quick) {
      RunQuickEstimation(context, nullptr);
    } else {
      RunEstimation(context, nullptr);
    }
    EXPECT_GT(reads, 0);
    EXPECT_EQ(unheld, 0);
    EXPECT_EQ(machine.PreciseTimingHolds(), 0);
    if (c.failingRead >= 0) {
      EXPECT_NE(context.m_allText.find("失敗"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace qv
