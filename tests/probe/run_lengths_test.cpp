// The run analysis of the rotation probe, fed with read times directly.
#include "probe/run_lengths.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace qv {
namespace {

constexpr double kFast = 0.5;
constexpr double kSlow = 1.5;

// Every read fast except the given ones.
ReadTimes TimesWithSlowReads(std::initializer_list<int> slow) {
  ReadTimes times;
  for (double& t : times.ms) t = kFast;
  for (int i : slow) times.ms[i] = kSlow;
  return times;
}

// A slow read closing every `length` reads from read 100 on.
ReadTimes RegularRuns(int length) {
  ReadTimes times = TimesWithSlowReads({});
  for (int i = kFirstAnalysedRead + length - 1; i < kAnalysisReads;
       i += length) {
    times.ms[i] = kSlow;
  }
  return times;
}

RotationFigures Analyse(const ReadTimes& times, bool* found = nullptr) {
  RotationFigures figures;
  const bool ok = AnalyseRuns(times, 50 * 512, figures);
  if (found != nullptr) *found = ok;
  return figures;
}

TEST(TypicalRunLength, SmoothsAndPrefersTheShortestOfEqualPeaks) {
  struct Case {
    std::vector<std::pair<int, int>> counts;  // run length, number of runs
    int expected;
  };
  const Case cases[] = {
      {{{20, 1}}, 0},            // a single run: every smoothed count is 0
      {{{20, 2}}, 20},           // two runs make s[20] = 1
      {{{20, 2}, {40, 2}}, 20},  // a tie goes to the shorter length
      {{{30, 3}, {31, 3}}, 30},  // s[30] = s[31] = 2
      {{{998, 0}, {999, 4}}, 998},  // the last centre still sees 999
  };
  for (const Case& c : cases) {
    int histogram[1000] = {};
    for (auto [length, runs] : c.counts) histogram[length] = runs;
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(TypicalRunLength(histogram), c.expected);
  }
}

TEST(AnalyseRuns, CountsOnlyRunsOfElevenToNineHundredNinetyNineReads) {
  struct Case {
    int length;
    int expectedTypical;
  };
  const Case cases[] = {{10, 0}, {11, 11}, {20, 20}, {999, 998}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(Analyse(RegularRuns(c.length)).typicalLength, c.expectedTypical);
  }
  // 1000 reads never close a counted run: reads 100 to 4095 hold 3 of them.
  EXPECT_EQ(Analyse(RegularRuns(1000)).typicalLength, 0);
}

TEST(AnalyseRuns, AReadOfExactlyPointEightMillisecondsIsFast) {
  // Two runs of 20; a read in the middle of the second one decides whether
  // it splits into two runs of 10, which do not count.
  ReadTimes times = TimesWithSlowReads({119, 139});
  times.ms[129] = 0.8;
  EXPECT_EQ(Analyse(times).typicalLength, 20);
  times.ms[129] = 0.8000001;
  bool found = true;
  const RotationFigures figures = Analyse(times, &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(figures.acc, -1);
  EXPECT_EQ(figures.rpm, -1);
}

TEST(AnalyseRuns, IgnoresTheFirstHundredReads) {
  const RotationFigures plain = Analyse(RegularRuns(20));
  ReadTimes noisy = RegularRuns(20);
  for (int i = 0; i < kFirstAnalysedRead; i += 3) noisy.ms[i] = 7.0 + i;
  const RotationFigures figures = Analyse(noisy);
  EXPECT_EQ(figures.typicalLength, plain.typicalLength);
  EXPECT_EQ(figures.acc, plain.acc);
  EXPECT_EQ(figures.rpm, plain.rpm);
  EXPECT_EQ(figures.avgBurst, plain.avgBurst);
}

TEST(AnalyseRuns, AcceptanceRatioSpansFirstToLastAcceptedRun) {
  // Runs of 20, 20, 6 and 20: the run of 6 lies between accepted runs.
  const RotationFigures figures =
      Analyse(TimesWithSlowReads({119, 139, 145, 165}));
  EXPECT_EQ(figures.typicalLength, 20);
  EXPECT_DOUBLE_EQ(figures.acc, 60.0 / 66.0);
}

TEST(AnalyseRuns, RunsOfTenCountTowardsAccButNotTowardsThePeriod) {
  // d = 11 from runs of 11 and 12; a run of 10 then lies in the acceptance
  // window but is too short for the period.
  ReadTimes times = TimesWithSlowReads({110, 121, 133, 143, 154, 166});
  const RotationFigures figures = Analyse(times);
  ASSERT_EQ(figures.typicalLength, 11);
  // Runs: 11, 11, 12, 10, 11, 12 - all six accepted for acc, five for rpm.
  EXPECT_DOUBLE_EQ(figures.acc, 67.0 / 67.0);
  EXPECT_EQ(figures.accepted, 5);
}

TEST(AnalyseRuns, WorkedExampleOfOneRevolutionInTwentyReads) {
  // Every run: 19 fast reads of 0.5 ms and one slow read of 1.5 ms, step 50.
  const RotationFigures figures = Analyse(RegularRuns(20));
  const double burst = (19.0 * 50 * 512) / (9.5 * 0.001);
  const double sustained = (20.0 * 50 * 512) / (11.0 * 0.001);
  EXPECT_DOUBLE_EQ(figures.rpm, 60 / (10 * 0.001));
  EXPECT_DOUBLE_EQ(figures.avgBurst, burst);
  EXPECT_DOUBLE_EQ(figures.avgSustained, sustained);
  EXPECT_DOUBLE_EQ(figures.maxBurst, burst);
  EXPECT_DOUBLE_EQ(figures.maxSustained, sustained);
  EXPECT_EQ(figures.accepted, 199);  // reads 4080 to 4095 close no run
}

TEST(AnalyseRuns, PeriodCountsTheRunAtThePaceOfItsLastFastRead) {
  // One run whose fast reads slow down: the period is the fast time plus
  // the last fast read, not the slow read.
  ReadTimes times = RegularRuns(20);
  times.ms[118] = 0.7;  // last fast read of the first run
  const RotationFigures figures = Analyse(times);
  const double firstPeriod = (18 * 0.5 + 0.7) + 0.7;
  const double periodSum = firstPeriod + 198 * 10.0;
  EXPECT_DOUBLE_EQ(figures.rpm, 60 / ((periodSum / 199) * 0.001));
  EXPECT_DOUBLE_EQ(figures.maxBurst, (19.0 * 50 * 512) / (9.5 * 0.001));
}

}  // namespace
}  // namespace qv
