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

// A probe that fitted: its interval is `turns` turns plus its stride's share.
ProbePeriod Fitting(double periodMs, int turns = 0, int spt = 2000, int step = 200) {
  ProbePeriod p;
  p.misfit = PeriodMisfit::kNone;
  p.periodMs = periodMs;
  p.turnsWaited = turns;
  p.sectorsPerTrack = spt;
  p.step = step;
  // The interval covers the whole turns waited plus the stride. With a period of 10 ms, 2000
  // sectors a track and a step of 200 it is 1 ms for no turn waited and 11 ms for one.
  p.modalMs = (turns * spt + step) * periodMs / spt;
  p.fastestMs = p.modalMs;
  return p;
}

ProbePeriod Misfit(PeriodMisfit why) {
  ProbePeriod p;
  p.misfit = why;
  return p;
}

TEST(CombineZoneTest, LeavesOutMisfitsAndStraysAndSaysHowWideTheRestLie) {
  const ProbePeriod probes[] = {Fitting(10.0, 0, 2000, 200), Fitting(10.001, 1, 2001, 210),
                                Fitting(9.999, 0, 2000, 220), Fitting(10.1, 0, 2000, 230),
                                Misfit(PeriodMisfit::kIrregular)};
  // The probe at 10.1 ms fits by itself but lies 1 % off the others, so it is dropped along with
  // the misfit. The remaining 9.999, 10 and 10.001 ms centre on 10 ms, which is 60000 / 10 = 6000
  // rpm, and their width of 0.002 ms is 0.02 % of that. The regime is mixed because one of the
  // three waited a turn and two did not.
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
  // Agreement between probes is not enough; they must also be a large enough share of those tried,
  // and 2 of 30 are not.
  EXPECT_EQ(CombineZone(sweep, 30).rpm, 0);
  // Overwrites the first ten, index 4 among them, so with index 17 there are now 11 of 30 that
  // fit.
  for (int i = 0; i < 10; ++i) sweep[i] = Fitting(9.1);
  EXPECT_GT(CombineZone(sweep, 30).rpm, 0);
}

// Builds a zone's result directly, without probes. Leaving `tried` at 0 means that every probe
// tried was used, which gives the zone full weight.
ZonePeriod Zone(double rpm, int used, PeriodMisfit misfit = PeriodMisfit::kNone,
               int tried = 0) {
  ZonePeriod z;
  z.rpm = rpm;
  z.probesUsed = used;
  z.probesTried = tried > 0 ? tried : used;
  z.strides = used;
  z.commonMisfit = misfit;
  // A single probe leaves both checks unset, which is what keeps a lone stride from carrying a
  // run.
  z.tracksChecked = z.turnsChecked = used > 1;  // strides that differ
  return z;
}

// The run's speed is rounded to a tenth, so 5399.96 becomes 5400.0, and a zone without a speed
// leaves the other to decide. 7200 and 7300 are about 1.4 % apart, too far to combine. Where
// neither zone has a speed, the reason is a missing rhythm if both misfits point to that, but too
// few probes if one zone was irregular.
TEST(CombineRunTest, OneSpeedFromBothZonesOrTheReasonWhyNot) {
  const struct {
    ZonePeriod outer, inner;
    double rpm;
    PeriodReason reason;
  } cases[] = {
      {Zone(7200.04, 30), Zone(7200.10, 10), 7200.1, PeriodReason::kNone},
      {Zone(0, 0), Zone(5399.96, 12), 5400.0, PeriodReason::kNone},
      // One stride alone, unchecked against another, cannot carry the run.
      {Zone(6862.8, 1), Zone(0, 0), 0, PeriodReason::kTooFewProbes},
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

// What counts is the share of a zone's probes that fit. 3 of 30 yield to 24 of 24, and 1 of 22
// yields to 30 of 30. Shares of 12 of 30 against 10 of 22, or 20 of 30 against 14 of 22, are too
// close for either zone to win, so there is no speed.
TEST(CombineRunTest, ZonesAreWeighedByTheProbesThatFitNotVetoedByAFew) {
  const struct {
    ZonePeriod outer, inner;
    double rpm;
    PeriodReason reason;
  } cases[] = {
      {Zone(5394, 3, PeriodMisfit::kNone, 30), Zone(7200, 24, PeriodMisfit::kNone, 24), 7200, PeriodReason::kNone},
      {Zone(7200, 30, PeriodMisfit::kNone, 30), Zone(5394, 1, PeriodMisfit::kNone, 22), 7200, PeriodReason::kNone},
      {Zone(7200, 12, PeriodMisfit::kNone, 30), Zone(5394, 10, PeriodMisfit::kNone, 22), 0, PeriodReason::kZonesDisagree},
      {Zone(7200, 20, PeriodMisfit::kNone, 30), Zone(5394, 14, PeriodMisfit::kNone, 22), 0, PeriodReason::kZonesDisagree},
  };
  for (const auto& c : cases) {
    const RunPeriod run = CombineRun(c.outer, c.inner);
    // Compared exactly, since the winning zone's speed is taken as it is, without any part of the
    // overruled one mixed in.
    EXPECT_EQ(run.rpm, c.rpm);
    EXPECT_EQ(run.reason, c.reason);
    // Stays set even where one zone won, so that the disagreement is not lost along with the
    // losing speed.
    EXPECT_TRUE(run.zonesDiffer);
    // A run whose zones differ is never certain.
    EXPECT_NE(run.confidence, Confidence::kHigh);
  }
}

// The limit is 1 % of the period's speed: 15149 is 0.99 % off 15000 and agrees, 14849 is 1.01 %
// off and does not. A labelled report is doubtful even when the period confirms it. A weak period
// contradicts nobody, a medium one can contradict a claimed rate, and only a high one can
// contradict a drive that says it does not rotate.
TEST(JudgeTest, WeighsTheReportsGradeThePeriodsConfidenceAndTheDrivesWord) {
  using Kind = ReportedRotation::Kind;
  constexpr Confidence kHigh = Confidence::kHigh;
  constexpr Confidence kMedium = Confidence::kMedium;
  constexpr Confidence kLow = Confidence::kLow;
  const struct {
    const char* name;
    bool quick;
    int reportRpm;
    bool labelled;
    double period;
    Confidence confidence;
    ReportedRotation reported;
    Verdict verdict;
  } cases[] = {
      {"within 1 %", false, 15149, false, 15000, kHigh, {Kind::kRate, 15000, "VPD"},
       Verdict::kAgree},
      {"more than 1 % off", false, 14849, false, 15000, kHigh, {Kind::kRate, 15000, "VPD"},
       Verdict::kReportDoubtful},
      {"failed report, no period", false, 0, false, 0, Confidence::kNone, {},
       Verdict::kReportDoubtful},
      {"labelled report, no period", false, 7200, true, 0, Confidence::kNone, {},
       Verdict::kReportDoubtful},
      {"labelled report agreeing", false, 7200, true, 7200, kHigh, {},
       Verdict::kReportDoubtful},
      {"unlabelled report, no period", false, 7200, false, 0, Confidence::kNone,
       {Kind::kRate, 7200, "VPD"}, Verdict::kUndetermined},
      {"off, but a weak period", false, 7200, false, 7400, kLow, {},
       Verdict::kUndetermined},
      {"claim differs, report agrees", false, 5900, false, 5900, kMedium,
       {Kind::kRate, 5400, "ATA"}, Verdict::kSelfReportDiffers},
      {"claim differs, weak period", false, 5900, false, 5900, kLow,
       {Kind::kRate, 5400, "ATA"}, Verdict::kAgree},
      {"non-rotating, no period", false, 0, false, 0, Confidence::kNone,
       {Kind::kNonRotating, 0, "VPD"}, Verdict::kNonRotating},
      {"non-rotating, medium period", false, 7200, false, 7200, kMedium,
       {Kind::kNonRotating, 0, "VPD"}, Verdict::kNonRotating},
      {"non-rotating against a clean period", false, 7200, false, 7200, kHigh,
       {Kind::kNonRotating, 0, "VPD"}, Verdict::kSelfReportDiffers},
      {"quick: claim agrees", true, 0, false, 7210, kLow, {Kind::kRate, 7200, "VPD"},
       Verdict::kAgree},
      {"quick: claim differs", true, 0, false, 5900, kMedium, {Kind::kRate, 5400, "ATA"},
       Verdict::kSelfReportDiffers},
      {"quick: claim off, weak period", true, 0, false, 5900, kLow,
       {Kind::kRate, 5400, "ATA"}, Verdict::kUndetermined},
      {"quick: no claim", true, 0, false, 5900, kLow, {Kind::kNotReported, 0, "VPD"},
       Verdict::kNoSelfReport},
      {"quick: no period", true, 0, false, 0, Confidence::kNone,
       {Kind::kRate, 5400, "ATA"}, Verdict::kUndetermined},
      {"quick: non-rotating against a clean period", true, 0, false, 7200, kHigh,
       {Kind::kNonRotating, 0, "VPD"}, Verdict::kSelfReportDiffers},
  };
  for (const auto& c : cases) {
    SecondOpinion o;
    o.againstSelfReport = c.quick;
    o.reported = c.reported;
    // A quick run has no report, so the drive's own claim takes the place of the report's speed,
    // and 0 stands for a claim without a rate.
    o.reportRpm = c.quick ? (c.reported.kind == Kind::kRate ? c.reported.rpm : 0)
                          : c.reportRpm;
    o.reportLabelled = c.labelled;
    o.period.rpm = c.period;
    o.period.confidence = c.confidence;
    JudgeSecondOpinion(o);
    EXPECT_EQ(o.verdict, c.verdict) << c.name << ": " << VerdictName(o.verdict);
  }
  EXPECT_STREQ(VerdictName(Verdict::kSelfReportDiffers), "self-report-differs");
}

RunPeriod Period(double rpm, Confidence confidence,
                 PeriodReason reason = PeriodReason::kNone) {
  RunPeriod p;
  p.rpm = rpm;
  // Without a speed there is no confidence either, whatever the caller passed.
  p.confidence = rpm > 0 ? confidence : Confidence::kNone;
  p.reason = reason;
  return p;
}

// The added period replaces the run's own only if it is surer. It keeps high confidence when the
// run had nothing against it, as with 5401 against 5400, but is held to medium when the run's own
// evidence spoke otherwise: 5600 against 5400, a stall, or zones that disagreed. At equal
// confidence the run keeps its own period.
TEST(WeighAddedPeriodTest, TheAddedProbesCountOnlyWhereTheyKnowMoreAndNoSurerThanTheEvidence) {
  using C = Confidence;
  const struct {
    const char* name;
    RunPeriod own, added;
    bool theirs;
    C confidence;
  } cases[] = {
      {"none of its own", Period(0, C::kNone), Period(5400, C::kHigh), true, C::kHigh},
      {"a weak one of its own that agrees", Period(5401, C::kLow), Period(5400, C::kHigh),
       true, C::kHigh},
      {"a weak one of its own against theirs", Period(5600, C::kLow),
       Period(5400, C::kHigh), true, C::kMedium},
      {"a stall seen by its own", Period(0, C::kNone, PeriodReason::kStall),
       Period(5400, C::kHigh), true, C::kMedium},
      {"zones of its own that disagree", Period(0, C::kNone, PeriodReason::kZonesDisagree),
       Period(5400, C::kHigh), true, C::kMedium},
      {"theirs no surer", Period(5400, C::kLow), Period(5410, C::kLow), false, C::kLow},
      {"none of theirs", Period(5400, C::kLow), Period(0, C::kNone), false, C::kLow},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected answer, so a call that never writes the flag fails
    // the check.
    bool theirs = !c.theirs;
    const RunPeriod p = WeighAddedPeriod(c.own, c.added, &theirs);
    EXPECT_EQ(theirs, c.theirs) << c.name;
    EXPECT_DOUBLE_EQ(p.rpm, (c.theirs ? c.added : c.own).rpm) << c.name;
    EXPECT_EQ(p.confidence, c.confidence) << c.name;
  }
  // More probes are wanted below medium confidence, which includes having no period at all.
  EXPECT_TRUE(WantsMoreEvidence(Period(0, C::kNone)));
  EXPECT_TRUE(WantsMoreEvidence(Period(5400, C::kLow)));
  EXPECT_FALSE(WantsMoreEvidence(Period(5400, C::kMedium)));
}

TEST(SecondOpinionBlockTest, SaysWhatTheProbesAddedAfterTheReportGaveAndWhosePeriodItTook) {
  using C = Confidence;
  // Both strings are shared by the expected lines: the label also serves to find the line in the
  // log, and the second text leaves its parenthesis open for the cases to close or to add a
  // failure to.
  const std::string label = "追加の測定　　　　　　：　";
  const std::string made = "物理ブロック単位の stride で外周・内周 計 6 回 (読み出し 2.5 秒";
  const struct {
    const char* name;
    int probes;
    bool failed, used;
    RunPeriod added, replaced;
    std::string line;  // empty: no line at all
  } cases[] = {
      {"none added", 0, false, false, Period(0, C::kNone), Period(0, C::kNone), ""},
      {"failed at once", 0, true, false, Period(0, C::kNone), Period(0, C::kNone),
       label + "読み出しに失敗しました\r\n"},
      {"theirs for none", 6, false, true, Period(5400, C::kHigh),
       Period(0, C::kNone, PeriodReason::kTooFewProbes),
       label + made + ")。レポートの測定では周期が求まらず (周期の合う測定が足りません)、"
               "こちらの周期を採りました\r\n"},
      {"theirs for a weak one", 6, false, true, Period(5400, C::kHigh),
       Period(5410.5, C::kLow),
       label + made + ")。レポートの測定の周期 5410.5 rpm は信頼度が低いため、"
               "こちらの周期を採りました\r\n"},
      {"the report's kept", 6, true, false, Period(5400, C::kLow), Period(0, C::kNone),
       label + made + ", 途中で失敗)、周期 5400.0 rpm (信頼度 低い)。"
               "レポートの測定の周期を採りました\r\n"},
      {"none of theirs", 6, false, false, Period(0, C::kNone, PeriodReason::kNoRhythm),
       Period(0, C::kNone),
       label + made + ")、周期は求まりません (読み出し時間にトラックの周期が見えません)\r\n"},
  };
  // Zero probes alone write no line, but zero probes with a failure do, so the failure is not
  // passed over in silence.
  for (const auto& c : cases) {
    SecondOpinion o;
    o.added.probes = c.probes;
    o.added.failed = c.failed;
    o.added.used = c.used;
    o.added.driveSeconds = 2.5;
    o.added.period = c.added;
    o.added.replaced = c.replaced;
    // Keeps the record consistent with the `used` flag: the period in force is the added one when
    // it was taken, otherwise the one it would have replaced.
    o.period = c.used ? c.added : c.replaced;
    JudgeSecondOpinion(o);
    EstimationContext context;
    WriteSecondOpinion(context, o);
    const std::size_t at = context.m_allText.find(label);
    if (c.line.empty()) {
      EXPECT_EQ(at, std::string::npos) << c.name;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << c.name;
    // Only as many characters as expected are compared, but the expected text ends in a line
    // break, so extra words at the end of the line would still fail.
    EXPECT_EQ(context.m_allText.substr(at, c.line.size()), c.line) << c.name;
  }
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
  // Includes the blank line after the dashes, so cutting behind it leaves the block starting at
  // its own heading.
  const std::string rule =
      "------------------------------------------------------------------------------\r\n\r\n";
  const std::string& report = context.m_resultText;
  const std::size_t first = report.find(rule);
  ASSERT_NE(first, std::string::npos);
  const std::string block = report.substr(first + rule.size());
  // A result of 0 from rfind with position 0 means that the text begins with this heading.
  EXPECT_EQ(block.rfind("====== 検算(回転周期と自己申告) ", 0), 0u) << block;
  EXPECT_NE(block.find("回転周期からの回転数　：　7200.0 rpm (信頼度 高い: 52/52 回, "
                       "stride 52 種, ばらつき 0.00 %, 検査 5/5 合格)\r\n"),
            std::string::npos)
      << block;
  EXPECT_NE(block.find("判定　　　　　　　　　：　一致"), std::string::npos) << block;
  // The last rule has to be the very end of the text: the distance from its start to the end
  // equals its own length.
  EXPECT_EQ(block.size() - block.rfind(rule), rule.size());
  EXPECT_EQ(r.second.verdict, Verdict::kAgree);
  // On this simulated drive every outer stride yields a probe that fits, so none is lost between
  // the run's strides and the zone's count.
  EXPECT_EQ(r.second.period.outer.probesUsed, r.outerStrides.count);
  // A period of high confidence needs no probes after the report.
  EXPECT_EQ(r.second.added.probes, 0);
  EXPECT_EQ(block.find("追加の測定"), std::string::npos) << block;
}

}  // namespace
}  // namespace qv
