// The second opinion: zones and runs from probe periods, the verdict, and
// the block after the report.
#include "estimate/second_opinion.h"

#include <gtest/gtest.h>

#include <string>

#include "estimate/estimation_context.h"
#include "estimate/estimation_run.h"
#include "platform/sim/drive_presets.h"
#include "platform/sim/simulated_platform.h"
#include "tests/support/platform_override.h"

namespace qv {
namespace {

ProbePeriod Fitting(double periodMs, int turns = 0, int spt = 2000) {
  ProbePeriod p;
  p.misfit = PeriodMisfit::kNone;
  p.periodMs = periodMs;
  p.turnsWaited = turns;
  p.sectorsPerTrack = spt;
  return p;
}

ProbePeriod Misfit(PeriodMisfit why) {
  ProbePeriod p;
  p.misfit = why;
  return p;
}

TEST(CombineZoneTest, LeavesOutMisfitsAndStraysAndSaysHowWideTheRestLie) {
  const ProbePeriod probes[] = {Fitting(10.0, 0, 2000), Fitting(10.001, 1, 2001),
                                Fitting(9.999), Fitting(10.1),
                                Misfit(PeriodMisfit::kIrregular)};
  const ZonePeriod zone = CombineZone(probes, 5);
  EXPECT_DOUBLE_EQ(zone.rpm, 6000);
  EXPECT_EQ(zone.probesUsed, 3);
  EXPECT_EQ(zone.probesTried, 5);
  EXPECT_NEAR(zone.spreadPercent, 0.02, 1e-9);
  EXPECT_EQ(zone.sectorsPerTrack, 2000);
  EXPECT_EQ(zone.regime, ZoneRegime::kMixed);

  const ProbePeriod none[] = {Misfit(PeriodMisfit::kNoCrossings),
                              Misfit(PeriodMisfit::kNoCrossings), Fitting(10)};
  const ZonePeriod flat = CombineZone(none, 3);
  EXPECT_EQ(flat.rpm, 0);  // one fitting probe of three is not enough
  EXPECT_EQ(flat.commonMisfit, PeriodMisfit::kNoCrossings);
  // A zone of a single stride goes by its one probe.
  EXPECT_DOUBLE_EQ(CombineZone(none + 2, 1).rpm, 6000);

  // Two that agree among thirty that miss the rhythm are a stray rhythm.
  ProbePeriod sweep[30];
  for (ProbePeriod& p : sweep) p = Misfit(PeriodMisfit::kIrregular);
  sweep[4] = Fitting(9.1);
  sweep[17] = Fitting(9.1);
  EXPECT_EQ(CombineZone(sweep, 30).rpm, 0);
  for (int i = 0; i < 10; ++i) sweep[i] = Fitting(9.1);
  EXPECT_GT(CombineZone(sweep, 30).rpm, 0);
}

ZonePeriod Zone(double rpm, int used, PeriodMisfit misfit = PeriodMisfit::kNone) {
  ZonePeriod z;
  z.rpm = rpm;
  z.probesUsed = used;
  z.commonMisfit = misfit;
  return z;
}

TEST(CombineRunTest, OneSpeedFromBothZonesOrTheReasonWhyNot) {
  const struct {
    ZonePeriod outer, inner;
    double rpm;
    PeriodReason reason;
  } cases[] = {
      {Zone(7200.04, 30), Zone(7200.10, 10), 7200.1, PeriodReason::kNone},
      {Zone(0, 0), Zone(5399.96, 12), 5400.0, PeriodReason::kNone},
      {Zone(7200, 30), Zone(7300, 20), 0, PeriodReason::kZonesDisagree},
      {Zone(0, 0, PeriodMisfit::kNoCrossings), Zone(0, 0, PeriodMisfit::kNoRhythm),
       0, PeriodReason::kNoRhythm},
      {Zone(0, 0, PeriodMisfit::kIrregular), Zone(0, 0, PeriodMisfit::kNoCrossings),
       0, PeriodReason::kTooFewProbes},
  };
  for (const auto& c : cases) {
    const RunPeriod run = CombineRun(c.outer, c.inner);
    EXPECT_DOUBLE_EQ(run.rpm, c.rpm);
    EXPECT_EQ(run.reason, c.reason);
  }
}

TEST(JudgeTest, TheReportAgreesWithinOnePercentOrIsDoubtful) {
  RunPeriod period;
  period.rpm = 15000;
  ReportedRotation rate{ReportedRotation::Kind::kRate, 15000, "VPD"};
  ReportedRotation ssd{ReportedRotation::Kind::kNonRotating, 0, "VPD"};
  EXPECT_EQ(JudgeSecondOpinion(15149, period, rate), Verdict::kAgree);
  EXPECT_EQ(JudgeSecondOpinion(14849, period, rate), Verdict::kReportDoubtful);
  EXPECT_EQ(JudgeSecondOpinion(0, period, {}), Verdict::kReportDoubtful);
  EXPECT_EQ(JudgeSecondOpinion(0, RunPeriod{}, ssd), Verdict::kNonRotating);
  EXPECT_EQ(JudgeSecondOpinion(7200, RunPeriod{}, rate), Verdict::kUndetermined);
  EXPECT_STREQ(VerdictName(Verdict::kReportDoubtful), "report-doubtful");
}

TEST(SecondOpinionBlockTest, FollowsTheReportsClosingRuleInTheReport) {
  sim::SimulatedPlatform machine;
  machine.AddDrive(0, *sim::FindPreset("7200"));
  PlatformOverride use(machine);
  EstimationContext context;
  context.m_selectedDrive = 0;
  RunRecord r;
  RunEstimation(context, &r);
  ASSERT_TRUE(r.reported);
  const std::string rule =
      "------------------------------------------------------------------------------\r\n\r\n";
  const std::string& report = context.m_resultText;
  const std::size_t first = report.find(rule);
  ASSERT_NE(first, std::string::npos);
  const std::string block = report.substr(first + rule.size());
  EXPECT_EQ(block.rfind("====== 検算(回転周期と自己申告) ", 0), 0u) << block;
  EXPECT_NE(block.find("回転周期からの回転数　：　7200.0 rpm\r\n"), std::string::npos)
      << block;
  EXPECT_NE(block.find("判定　　　　　　　　　：　一致"), std::string::npos) << block;
  EXPECT_EQ(block.size() - block.rfind(rule), rule.size());
  EXPECT_EQ(r.second.verdict, Verdict::kAgree);
  EXPECT_EQ(r.second.period.outer.probesUsed, r.outerStrides.count);
}

}  // namespace
}  // namespace qv
