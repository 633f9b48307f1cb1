// Grading, the combined speed, the clock correction and the report's lines.
#include "estimate/result_report.h"

#include <gtest/gtest.h>

#include <string>

#include "estimate/estimation_context.h"

namespace qv {
namespace {

TEST(GradeLabel, StrictThresholdsWithNoGoodOverridingDoubtful) {
  const struct {
    double v, a;
    std::string label;
  } cases[] = {
      {0.05, 0.9, " あやしい"}, {0.001, 0.25, "だめっぽい"}, {0.01, 0.8, ""},
      {0.0101, 0.9, " あやしい"}, {0.0, 0.79, " あやしい"}, {0.11, 0.9, "だめっぽい"},
      {0.1, 0.3, " あやしい"},   {0.0, 1.0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GradeLabel(c.v, c.a), c.label) << c.v << " " << c.a;
  }
}

// A speed of 0 takes its zone out of both the speed and the grade. With both zones, 7200 and 7201
// average to 7200.5 and round up to 7201, and the grade uses the means of the two variations and
// accuracies. With the outer zone alone, 0.002 and 0.95 earn no label; the inner zone alone is
// doubtful at 0.05 and 0.5.
TEST(JudgeSpeed, CombinesTheZonesAndGradesByTheZonesThatCount) {
  ZoneSummary outer, inner;
  outer.rpmVariation = 0.002;
  outer.meanAcc = 0.95;
  inner.rpmVariation = 0.05;
  inner.meanAcc = 0.5;
  const struct {
    int outerSpeed, innerSpeed;
    std::string text, label;
  } cases[] = {
      {7200, 7201, "7201 rpm", " あやしい"},  // V 0.026, A 0.725
      {7200, 7200, "7200 rpm", " あやしい"},
      {0, 7210, "7210 rpm (内周のみ)", " あやしい"},
      {7100, 0, "7100 rpm (外周のみ)", ""},
      {0, 0, "失敗", "だめっぽい"},
  };
  for (const auto& c : cases) {
    const SpeedVerdict v = JudgeSpeed(c.outerSpeed, c.innerSpeed, outer, inner);
    EXPECT_EQ(v.text, c.text);
    EXPECT_EQ(std::string(v.label), c.label) << c.text;
  }
}

// A run whose clocks all agree, so that no correction applies: 1000000000 counts at 10000000 a
// second are 100 s, as are 100000 ms and the system time's 1 min 40 s. A test that wants a
// correction has to move the other clocks together.
RunMeasurements TypicalMeasurements() {
  RunMeasurements m;
  m.description = "ACME FD-2000 9QX04R2T";
  m.accessWhole = 0.0132;
  m.accessFirstTenth = 0.0087;
  m.outerSpeed = 7200;
  m.innerSpeed = 7201;
  m.outer = {140.0, 140.3, 124.9, 125.1, 89.2, 89.3, 30, 30, 1.0, 0.0001};
  m.inner = {70.0, 69.8, 62.5, 62.4, 89.3, 89.4, 22, 21, 0.99, 0.0002};
  m.clocks.qpcStart = 0;
  m.clocks.qpcEnd = 1000000000;
  m.clocks.qpcFrequencyStart = 10000000;
  m.clocks.tickEnd = m.clocks.mmTimeEnd = 100000;
  m.clocks.systemTimeStart = {2024, 1, 1, 1, 0, 0, 0, 0};
  m.clocks.systemTimeEnd = {2024, 1, 1, 1, 0, 1, 40, 0};
  return m;
}

std::string ReportOf(RunMeasurements m) {
  EstimationContext context;
  WriteResultReport(context, m);
  return context.m_allText;
}

TEST(ResultReport, WritesEveryLineInItsFormat) {
  const std::string report = ReportOf(TypicalMeasurements());
  EXPECT_NE(report.find("対象 HDD　　　　　　　：　ACME FD-2000 9QX04R2T\r\n"
                        "回転数(推定)　　　　　：　7201 rpm\r\n"
                        "平均アクセスタイム　　：　13.2 msec\r\n"
                        "同上(先頭10%の領域) 　：　 8.7 msec\r\n"
                        "転送速度(外周,最大) 　：　sustained 125.1 MB/s ／ burst 140.3 MB/s ＝  89.3 %\r\n"
                        "転送速度(外周,平均) 　：　sustained 124.9 MB/s ／ burst 140.0 MB/s ＝  89.2 %\r\n"
                        "転送速度(内周,平均) 　：　sustained  62.5 MB/s ／ burst  70.0 MB/s ＝  89.3 %\r\n"
                        "転送速度(内周,最小) 　：　sustained  62.4 MB/s ／ burst  69.8 MB/s ＝  89.4 %\r\n"
                        "内外周比(平均,最大小) ：　　50.0 %,　49.9 %　　／　　　　50.0 %,　49.8 %\r\n"
                        "備考　　　　　　　　　：　外[30/30,v0.01,a1.00]内[21/22,v0.02,a0.99]\r\n"
                        "------------------------------------------------------------------------------\r\n\r\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.rfind("====== Quenvarix v", 0), 0u);
  EXPECT_NE(report.find(" === 結果レポート =====================================\r\n"),
            std::string::npos);
}

TEST(ResultReport, RatioLineHasNoNumbersWhenAZoneFailed) {
  RunMeasurements m = TypicalMeasurements();
  // The inner rates stay filled in, so it is the missing speed that turns the ratios into dashes
  // and changes the line's heading.
  m.innerSpeed = 0;
  EXPECT_NE(ReportOf(m).find("内外周速度比(最小最大)：　　--.- %,　--.- %　　／　　　　--.- %,　--.- %\r\n"),
            std::string::npos);
}

TEST(ResultReport, UndefinedRatioOfAZeroOuterRateShowsDashes) {
  RunMeasurements m = TypicalMeasurements();
  // Only the ratio that divides by this rate loses its number; the other three are still printed.
  m.outer.extremeSustained = 0;
  EXPECT_NE(ReportOf(m).find("内外周比(平均,最大小) ：　　50.0 %,　--.- %　　／　　　　50.0 %,　49.8 %\r\n"),
            std::string::npos);
}

TEST(ResultReport, CorrectsTwelveValuesWhenTheCounterRanSlow) {
  // The counter saw 100 s where the other clocks saw 125 s: c = 1.25.
  RunMeasurements m = TypicalMeasurements();
  // All the reference clocks move to 125 s, the system time as 2 min 5 s, while the counter keeps
  // its 100 s.
  m.clocks.tickEnd = m.clocks.mmTimeEnd = 125000;
  m.clocks.systemTimeEnd = {2024, 1, 1, 1, 0, 2, 5, 0};
  const std::string report = ReportOf(m);
  EXPECT_NE(report.find("回転数(推定)　　　　　：　5760 rpm\r\n"), std::string::npos)
      << report;  // 7200 / 1.25 = 5760, 7201 / 1.25 = 5760.8 -> 5760
  // Times grow by the factor, 13.2 * 1.25 = 16.5, and rates shrink by it, 125.1 / 1.25 = 100.08.
  // The percentage stays at 89.3 because sustained and burst shrink alike.
  EXPECT_NE(report.find("平均アクセスタイム　　：　16.5 msec\r\n"), std::string::npos);
  EXPECT_NE(report.find("sustained 100.1 MB/s ／ burst 112.2 MB/s ＝  89.3 %"),
            std::string::npos);
  EXPECT_NE(report.find("：　QPC[補正1.25]外[30/30,"), std::string::npos);
}

// Clocks that stood still or raced (a trace may hold any readings) would
// give a factor that leaves no figure: the report stays uncorrected.
TEST(ResultReport, AFactorFarOffOneCorrectsNothing) {
  // Against the counter's 100000 ms these give ratios of 0, 0.00099 and just over 1000, the last
  // two barely beyond a thousandth and a thousand.
  for (const std::uint32_t reference : {0u, 99u, 100000001u}) {
    SCOPED_TRACE(reference);  // milliseconds against the counter's 100 s
    RunMeasurements m = TypicalMeasurements();
    m.clocks.tickEnd = m.clocks.mmTimeEnd = reference;
    const std::string report = ReportOf(m);
    EXPECT_NE(report.find("回転数(推定)　　　　　：　7201 rpm\r\n"), std::string::npos)
        << report;
    EXPECT_EQ(report.find("QPC["), std::string::npos);
  }
}

}  // namespace
}  // namespace qv
