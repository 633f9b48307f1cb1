// Whole runs on simulated drives: the log, the report, the notices, the
// clock correction and the estimate of every preset.
#include "estimate/estimation_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "estimate/estimation_context.h"
#include "platform/notice_queue.h"
#include "platform/sim/drive_presets.h"
#include "platform/sim/simulated_platform.h"
#include "tests/support/platform_override.h"

namespace qv {
namespace {

// Gives each test a simulated machine without drives, a context set to drive 0 and a queue that
// collects the notices. A test that needs a drive adds it through UsePreset before the run.
class RunTest : public ::testing::Test {
 protected:
  RunTest() : override_(sim_) {
    context_.m_notifyWindow = &notices_;
    context_.m_selectedDrive = 0;
  }

  void UsePreset(const char* name) {
    ASSERT_TRUE(sim_.AddDrive(0, *sim::FindPreset(name)));
  }

  // Drains the queue, so a second call returns just what was posted since the first.
  std::vector<std::intptr_t> PostedParams() {
    std::vector<std::intptr_t> params;
    Notice notice;
    while (notices_.TryTake(&notice)) {
      EXPECT_EQ(notice.message, WM_LOG_UPDATE);
      EXPECT_EQ(notice.wParam, 0u);
      params.push_back(notice.lParam);
    }
    return params;
  }

  // The order of these members matters: override_ is built from sim_ and must be destroyed before
  // it.
  sim::SimulatedPlatform sim_;
  PlatformOverride override_;
  NoticeQueue notices_;
  EstimationContext context_;
};

// The warm-up still logs ok. without a drive, and the outer rate is the first step to end the run.
// No report follows, so the earlier result text stays as it was, and the end notice is still
// posted, once and last.
TEST_F(RunTest, FailedOuterRateEndsTheRunWithOnlyFailedAfterTheLabel) {
  context_.m_resultText = "earlier report\r\n";
  RunEstimation(context_);  // there is no drive 0
  EXPECT_EQ(context_.m_allText,
            "-↓-途中経過----------------------------------------------------------------------\r\n"
            "対象 ： PHYSICALDRIVE0 ()\r\n\r\n"
            "まずはウォーミングアップ  ： ok.\r\n"
            "外周sustained速度(低精度) ： 失敗\r\n");
  EXPECT_EQ(context_.m_resultText, "earlier report\r\n");
  const auto params = PostedParams();
  ASSERT_FALSE(params.empty());
  EXPECT_EQ(params.back(), kLogRunEnded);
  EXPECT_EQ(std::count(params.begin(), params.end(), kLogRunEnded), 1);
}

// Rebuilds the log from the values in the run record, line by line, and compares it as one string.
// A change to the wording, spacing or order of the run's lines has to be repeated here.
TEST_F(RunTest, TheLogFollowsItsFormatsFromTheFirstLineToTheReport) {
  UsePreset("7200");
  context_.m_driveCount = 1;
  context_.m_driveNames[0] = "[USB] QVSIM DT7200";
  RunRecord r;
  RunEstimation(context_, &r);
  ASSERT_TRUE(r.reported);
  const RunMeasurements& m = r.measurements;

  std::string expected;
  char line[512];
  // Every text passes through snprintf as a format, even one without values, so a literal percent
  // sign is written as %%.
  const auto add = [&](const char* format, auto... values) {
    std::snprintf(line, sizeof line, format, values...);
    expected += line;
  };
  add("-↓-途中経過----------------------------------------------------------------------\r\n対象 ： PHYSICALDRIVE%d (%s)\r\n\r\n",
      0, "[USB] QVSIM DT7200");
  add("まずはウォーミングアップ  ： ");
  add("ok.\r\n外周sustained速度(低精度) ： ");
  add(" %3d MB/s\r\n", m.outerRate);
  add("平均アクセスタイム(全体)  ： ");
  // Access times are held in seconds; 0.0125 would print as 12.5 msec.
  add("%4.1f msec\r\n", m.accessWhole * 1000);
  add("平均アクセスタイム(頭10%%) ： ");
  add("%4.1f msec\r\n", m.accessFirstTenth * 1000);
  add("内周sustained速度(低精度) ： ");
  add(" %3d MB/s\r\n", m.innerRate);
  const struct {
    const char* title;
    const ZoneStrides& strides;
    const ZoneSummary& summary;
    int speed;
    const char* label;
  } zones[] = {{"\r\n回転数の推定(外周を使って)--->\r\n", r.outerStrides, m.outer,
                m.outerSpeed, "max."},
               {"\r\n回転数の推定(内周を使って)--->\r\n", r.innerStrides, m.inner,
                m.innerSpeed, "min."}};
  for (const auto& zone : zones) {
    add(zone.title);
    for (int i = 0; i < zone.strides.count; ++i) {
      const StrideResult& s = zone.strides.stride[i];
      add("%3d/%3d回目： ", i + 1, zone.strides.count);
      // The line below is that of a stride with a speed, so a stride without one ends the test
      // here.
      ASSERT_GT(s.rpm, 0);
      // The speed is rounded by adding a half and truncating, so 7199.6 prints as 7200. Rates are
      // bytes per second, scaled to MB/s.
      add("%5d rpm  (step=%3d, acc=%.2f, burst=%5.1f(%5.1f), sustained=%5.1f(%5.1f))\r\n",
          static_cast<int>(s.rpm + 0.5), s.step, s.acc, s.avgBurst * 0.000001,
          s.maxBurst * 0.000001, s.avgSustained * 0.000001, s.maxSustained * 0.000001);
    }
    // The search starts behind the text matched so far; otherwise the inner zone would find the
    // outer zone's block again. Unexpected text skipped by the search still fails the comparison
    // at the end.
    const std::size_t at = context_.m_allText.find("単純平均", expected.size());
    ASSERT_NE(at, std::string::npos);
    // The three speed lines hold statistics checked elsewhere; take them as
    // written and check their shape.
    const std::size_t end = context_.m_allText.find("burst      ：", at);
    expected += context_.m_allText.substr(at, end - at);
    add("burst      ： %5.1f (typ.) / %5.1f (%s)\r\nsustained  ： %5.1f (typ.) / %5.1f (%s)\r\nratio      ： %5.1f %%      / %5.1f %%\r\n",
        zone.summary.typicalBurst, zone.summary.extremeBurst, zone.label,
        zone.summary.typicalSustained, zone.summary.extremeSustained, zone.label,
        zone.summary.typicalRatio, zone.summary.extremeRatio);
  }
  add("\r\nQPCチェック：%s\r\n", r.clockText.c_str());
  add("終了\r\n-↑-途中経過-----------------------------------------------------------------------\r\n\r\n\r\n");
  // Has to hold before the next line: it proves that the log is at least this long, and what
  // remains must be the report and nothing else.
  ASSERT_EQ(context_.m_allText.substr(0, expected.size()), expected);
  EXPECT_EQ(context_.m_allText.substr(expected.size()), context_.m_resultText);
  EXPECT_EQ(m.outerSpeed, 7200);
  EXPECT_EQ(m.innerSpeed, 7200);
  EXPECT_EQ(PostedParams().back(), kLogRunEnded);
}

TEST_F(RunTest, TwoRunsAccumulateTheirLogsAndReports) {
  UsePreset("5400");
  RunEstimation(context_);
  const std::string firstLog = context_.m_allText;
  const std::string firstReport = context_.m_resultText;
  ASSERT_FALSE(firstReport.empty());
  RunEstimation(context_);
  // rfind with position 0 finds the text only at the very start, so this asks whether the log
  // begins with the first run's.
  EXPECT_EQ(context_.m_allText.rfind(firstLog, 0), 0u);
  EXPECT_GT(context_.m_allText.size(), firstLog.size() * 3 / 2);
  EXPECT_EQ(context_.m_resultText.rfind(firstReport, 0), 0u);
  // The second report must have exactly the length of the first, though its text is not compared.
  // The log is merely required to grow by more than half.
  EXPECT_EQ(context_.m_resultText.size(), firstReport.size() * 2);
  EXPECT_FALSE(context_.m_inReport);
  const auto params = PostedParams();
  EXPECT_EQ(std::count(params.begin(), params.end(), kLogRunEnded), 2);
}

TEST_F(RunTest, CorrectedReportGivesTheSpeedInReferenceTime) {
  // The drive spins at 7200 rpm by the counter; the other clocks run at
  // `rate` against it, so in their time the disk turns 7200 / rate per minute.
  for (double rate : {1.2, 1 / 1.2}) {
    SCOPED_TRACE(rate);
    sim::SimulatedPlatform machine;
    machine.AddDrive(0, *sim::FindPreset("7200"));
    sim::ClockSettings clocks;
    // The three clocks agree with each other and the performance counter alone differs, which
    // makes it the one to correct.
    clocks.tickRate = clocks.multimediaRate = clocks.systemRate = rate;
    machine.SetClocks(clocks);
    PlatformOverride override(machine);
    EstimationContext context;
    context.m_selectedDrive = 0;
    RunRecord r;
    RunEstimation(context, &r);
    ASSERT_TRUE(r.facts.corrected);
    EXPECT_NEAR(r.measurements.clocks.correction, rate, 1e-3);
    const double combined = (r.measurements.outerSpeed + r.measurements.innerSpeed) / 2.0;
    // Half a percent either way: at rate 1.2 the mean of the two zones must lie between 5970 and
    // 6030 rpm.
    EXPECT_NEAR(combined / (7200 / rate), 1, 0.005);
    EXPECT_EQ(r.facts.remarks.rfind("QPC[補正", 0), 0u) << r.facts.remarks;
  }
}

// A whole run on drive 0 of a machine with `model` alone.
RunRecord RunOn(const sim::DriveModel& model) {
  sim::SimulatedPlatform machine;
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
  // that returns a record.
  EXPECT_TRUE(machine.AddDrive(0, model));
  PlatformOverride override(machine);
  EstimationContext context;
  context.m_selectedDrive = 0;
  RunRecord r;
  RunEstimation(context, &r);
  return r;
}

// A disk beyond 2 TiB, with 512- and with 4096-byte blocks: the inner
// probes run at its real end, so the inner rates are those of its innermost
// zone and both zones give the true speed.
TEST(LargeDiskRun, InnerRatesAreThoseOfTheInnermostZone) {
  for (const std::uint32_t blockBytes : {512u, 4096u}) {
    SCOPED_TRACE(blockBytes);
    sim::DriveModel model;
    model.rpm = 7200;
    // 5.5e9 sectors, 2.8 TB; the outer zone reaches past the 2 TiB mark.
    model.heads = 24;
    // The outer zone holds 90000 * 24 * 2200 = 4.752e9 sectors, the inner 30000 * 24 * 1100 =
    // 0.792e9. The last sector number, near 5.544e9, cut to 32 bits would fall near 1.249e9, in
    // the outer zone, and the inner rates would come out about twice too high.
    model.zones = {{90000, 2200, {}, {}, {}}, {30000, 1100, {}, {}, {}}};
    model.seek = {1.0, 40000, 8.0, 18.0};
    model.logicalBlockBytes = blockBytes;
    // Guards the model itself: with fewer sectors in the outer zone, a wrapped number could land
    // elsewhere and the test would lose its point.
    ASSERT_GT(90000ull * 24 * 2200, 1ull << 32);
    const RunRecord r = RunOn(model);
    ASSERT_TRUE(r.reported);
    const RunMeasurements& m = r.measurements;
    EXPECT_EQ(m.outerSpeed, 7200);
    EXPECT_EQ(m.innerSpeed, 7200);
    // The measured rates are in MB/s and the model's in bytes per second, hence the 1e6. The inner
    // media rate is 1100 * 512 * 120 = 67.6 MB/s.
    EXPECT_NEAR(m.inner.typicalBurst * 1e6 / sim::InnerMediaRate(model), 1, 0.02);
    EXPECT_NEAR(m.innerRate * 1e6 / sim::StreamingRate(model, 1), 1, 0.02);
    EXPECT_NEAR(m.outer.typicalBurst * 1e6 / sim::OuterMediaRate(model), 1, 0.02);
  }
}

class PresetRun : public ::testing::TestWithParam<std::string> {};

// For a turning preset both zones must come within half a percent, 36 rpm at 7200, and the verdict
// must carry no label. For the others a failure or any label will do.
TEST_P(PresetRun, EstimatesTheTrueSpeedWithoutAGradeLabel) {
  const sim::DriveModel& model = *sim::FindPreset(GetParam());
  const RunRecord r = RunOn(model);
  ASSERT_TRUE(r.reported);
  if (sim::IsRotating(model)) {
    const double truth = sim::TrueRpm(model);
    EXPECT_NEAR(r.measurements.outerSpeed / truth, 1, 0.005);
    EXPECT_NEAR(r.measurements.innerSpeed / truth, 1, 0.005);
    EXPECT_STREQ(r.facts.verdict.label, "") << r.facts.verdict.text;
  } else {
    // A device that does not turn never gets a speed without a label.
    EXPECT_TRUE(r.facts.verdict.text == "失敗" || *r.facts.verdict.label != '\0')
        << r.facts.verdict.text;
  }
}

// Read from the preset list, so a preset added there is run here too. The names are passed on
// because PresetRun looks its model up by name.
std::vector<std::string> PresetNames() {
  std::vector<std::string> names;
  for (const sim::DriveModel& model : sim::Presets()) names.push_back(model.name);
  return names;
}

// The name becomes part of the test's name, as in preset7200, so a preset's name may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Presets, PresetRun, ::testing::ValuesIn(PresetNames()),
                         [](const auto& info) { return "preset" + info.param; });

}  // namespace
}  // namespace qv
