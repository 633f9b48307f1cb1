// The zone sweep: its stride range, its progress lines and its summary.
#include "estimate/zone_sweep.h"

#include <gtest/gtest.h>

#include <string>

#include "estimate/estimation_context.h"
#include "tests/probe/scripted_drive.h"

namespace qv {
namespace {

// In 512-byte sectors this is a 64 GiB drive, so byte offsets near its end need 64 bits.
constexpr std::uint64_t kSectors = 64ull << 21;

// The upper bound is exclusive: rate 80 gives 55 and 82, which stands for the 27 strides 55 to 81.
// Rates 0 and 1 still yield one stride, so a sweep always has something to try.
TEST(StrideRange, FollowsTheZoneRateAndStaysWithinThirtyStrides) {
  const struct {
    int rate, lo, hi;
  } cases[] = {
      {80, 55, 82},    // 27 strides
      {100, 70, 100},  // 68..101 shrunk to 30
      {120, 88, 117},  // 29 strides
      {320, 258, 288}, // lo starts at 218, not 219, before shrinking
      {0, 0, 1},
      {1, 1, 2},       // lo = hi = 1 widened to one stride
  };
  for (const auto& c : cases) {
    const StrideRange range = StrideRangeFor(c.rate);
    EXPECT_EQ(range.lo, c.lo) << c.rate;
    EXPECT_EQ(range.hi, c.hi) << c.rate;
  }
}

// The flag chooses the zone to sweep, and the label is the word expected beside that zone's
// extreme speeds.
struct SweepCase {
  bool outer;
  const char* label;
};

class OneStrideSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(OneStrideSweep, WritesTheStrideLineTheSpeedsAndTheRates) {
  // Zone rate 1 sweeps the single stride 1; every revolution is 20 reads of
  // 0.5 ms counted at the pace of the fast reads: 6000 rpm.
  ScriptedMachine machine(kSectors);
  EstimationContext context;
  ZoneSummary summary;
  const int speed =
      SweepZone(context, AskDriveFacts(0, ""), 1, GetParam().outer, summary);
  const std::string label = GetParam().label;
  EXPECT_EQ(speed, 6000);
  // The whole text is compared, so column widths, CRLF line ends and the order of the lines are
  // all fixed here. Only the label differs between the zones, because with a single stride the
  // typical and the extreme value are the same.
  EXPECT_EQ(context.m_allText,
            "  1/  1回目：  6000 rpm  (step=  1, acc=1.00, burst=  1.0(  1.0), "
            "sustained=  0.9(  0.9))\r\n"
            "単純平均   ：  6000 rpm\r\n"
            "acc加重平均：  6000 rpm\r\n"
            "たぶん中央 ：  6000 rpm\r\n"
            "burst      ：   1.0 (typ.) /   1.0 (" + label + ")\r\n"
            "sustained  ：   0.9 (typ.) /   0.9 (" + label + ")\r\n"
            "ratio      ：  90.0 %      /  90.0 %\r\n");
  EXPECT_EQ(summary.trials, 1);
  EXPECT_EQ(summary.successes, 1);
  EXPECT_DOUBLE_EQ(summary.typicalBurst, 1.0);
  EXPECT_DOUBLE_EQ(summary.extremeSustained, 9 * 0.1);
  EXPECT_DOUBLE_EQ(summary.typicalRatio, 9 * 0.1 / 1.0 * 100);
  EXPECT_DOUBLE_EQ(summary.meanAcc, 1.0);
  EXPECT_DOUBLE_EQ(summary.rpmVariation, 0);
}

INSTANTIATE_TEST_SUITE_P(Zones, OneStrideSweep,
                         ::testing::Values(SweepCase{true, "max."},
                                           SweepCase{false, "min."}),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so the labels with their full stops cannot serve.
                           return std::string(info.param.outer ? "Outer" : "Inner");
                         });

TEST(ZoneSweep, AllFailingStridesEndAfterTheMeanLine) {
  ScriptedMachine machine(kSectors);
  machine.sim.FailOpen(0);
  EstimationContext context;
  ZoneSummary summary;
  summary.typicalBurst = 5;  // must be cleared
  EXPECT_EQ(SweepZone(context, AskDriveFacts(0, ""), 80, true, summary), 0);
  std::string expected;
  // Rate 80 sweeps strides 55 to 81, and the trial number counts from 1: stride 55 is trial 1 and
  // stride 81 is trial 27.
  for (int step = 55; step < 82; ++step) {
    char line[64];
    std::snprintf(line, sizeof line, "%3d/%3d回目： 失敗  (step=%3d)\r\n",
                  step - 54, 27, step);
    expected += line;
  }
  // With no success the mean is written as 0 rpm and the text ends there. The weighted mean, the
  // centre and the speed lines are left out.
  expected += "単純平均   ：     0 rpm\r\n";
  EXPECT_EQ(context.m_allText, expected);
  EXPECT_EQ(summary.trials, 27);
  EXPECT_EQ(summary.successes, 0);
  EXPECT_EQ(summary.typicalBurst, 0);
  EXPECT_EQ(summary.extremeBurst, 0);
  EXPECT_EQ(summary.typicalRatio, 0);
}

TEST(ZoneSweep, InnerZoneStartsAtTheEndAndWalksBackwards) {
  ScriptedMachine machine(kSectors);
  EstimationContext context;
  ZoneSummary summary;
  SweepZone(context, AskDriveFacts(0, ""), 5, false,
            summary);  // strides 3 and 4
  const auto& reads = machine.sim.reads();
  // Each stride makes 4096 reads, so index 4096 below is the first read of the second stride.
  ASSERT_EQ(reads.size(), 2u * 4096);
  const std::int64_t end = static_cast<std::int64_t>(kSectors) * 512;
  // Stride 3 needs room for 4096 * 3 = 12288 sectors and starts that far before the end. Stride 4
  // then starts a further 16384 sectors lower, so the two stretches adjoin without overlapping.
  EXPECT_EQ(reads[0].offset, end - 4096ll * 3 * 512);
  EXPECT_EQ(reads[4096].offset, end - 4096ll * 3 * 512 - 4096ll * 4 * 512);
}

}  // namespace
}  // namespace qv
