// The period analysis on read-time tables built by hand: reads in time and
// reads that wait a turn, hiccups, cache answers, a flat device, too little.
#include "probe/period_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

namespace qv {
namespace {

// The times a strided probe would see on a track layout of `spt` sectors a
// revolution of `periodMs`: within a track the stride's share of a turn plus
// `turns` whole turns, a crossing `skew` sectors more (and `crossingTurns`
// turns), starting `first` sectors into a track.
struct Layout {
  int spt;
  double periodMs;
  int step;
  int turns;
  int skew;
  int crossingTurns;
  int first;
};

std::vector<double> Table(const Layout& l, int count) {
  const double tau = l.periodMs / l.spt;
  std::vector<double> ms;
  for (int i = 0; i < count; ++i) {
    const long before = static_cast<long>(l.first) + static_cast<long>(i - 1) * l.step;
    const long at = before + l.step;
    const bool crosses = i > 0 && at / l.spt != before / l.spt;
    ms.push_back(crosses ? l.crossingTurns * l.periodMs + (l.step + l.skew) * tau
                         : l.turns * l.periodMs + l.step * tau);
  }
  return ms;
}

// A few draws, the same on every run.
std::uint64_t Draw(std::uint64_t& state) {
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return state >> 33;
}

struct Case {
  const char* name;
  Layout layout;
  // Changes the table: hiccups, cache answers, noise.
  std::function<void(std::vector<double>&, const Layout&)> disturb;
  int turnsWaited;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class PeriodOfAProbe : public testing::TestWithParam<Case> {};

TEST_P(PeriodOfAProbe, FindsTheTrackLengthAndThePeriod) {
  const Case& c = GetParam();
  std::vector<double> ms = Table(c.layout, 3996);
  if (c.disturb) c.disturb(ms, c.layout);
  const ProbePeriod p = AnalyseProbePeriod(ms.data(), 3996, c.layout.step);
  ASSERT_TRUE(p.fits()) << TextOf(p.misfit).name;
  EXPECT_EQ(p.sectorsPerTrack, c.layout.spt);
  EXPECT_EQ(p.turnsWaited, c.turnsWaited);
  // Exact tables give the period to rounding; a microsecond of jitter leaves
  // the mean of ~3700 intervals some 10 ns off.
  EXPECT_NEAR(p.periodMs / c.layout.periodMs, 1, 5e-5);
}

void Hiccups(std::vector<double>& ms, const Layout& l, int everyN) {
  std::uint64_t state = 11;
  for (double& t : ms) {
    if (Draw(state) % everyN == 0) t += l.periodMs;  // waited one turn more
  }
}

void CacheAnswers(std::vector<double>& ms, const Layout&) {
  std::uint64_t state = 5;
  for (double& t : ms) {
    if (Draw(state) % 8 == 0) t = 0.04 + (Draw(state) % 20) * 0.001;
  }
}

void Jitter(std::vector<double>& ms, const Layout&) {
  std::uint64_t state = 3;
  for (double& t : ms) t += ((Draw(state) % 2001) - 1000.0) * 1e-6;  // +-1 us
}

INSTANTIATE_TEST_SUITE_P(
    Tables, PeriodOfAProbe,
    testing::Values(
        Case{"in time", {2279, 60000.0 / 7200, 131, 0, 300, 0, 17}, nullptr, 0},
        Case{"in time, 15000 rpm, 8 strides a turn",
             {1562, 4, 190, 0, 240, 0, 1000}, nullptr, 0},
        Case{"waiting a turn, crossing in time",
             {2062, 60000.0 / 5400, 77, 1, 190, 0, 5}, nullptr, 1},
        Case{"waiting a turn, crossing a turn late",
             {1140, 60000.0 / 7200, 52, 1, 140, 1, 600}, nullptr, 1},
        Case{"tiny stride waiting a turn", {2279, 60000.0 / 7200, 3, 1, 300, 0, 0},
             nullptr, 1},
        Case{"rare hiccups", {1699, 6, 140, 0, 220, 0, 9},
             [](auto& ms, const Layout& l) { Hiccups(ms, l, 200); }, 0},
        Case{"frequent hiccups", {1699, 6, 140, 0, 220, 0, 9},
             [](auto& ms, const Layout& l) { Hiccups(ms, l, 10); }, 0},
        Case{"cache answers", {2279, 60000.0 / 7200, 131, 1, 300, 0, 40},
             CacheAnswers, 1},
        Case{"microsecond jitter", {1256, 60000.0 / 4200, 40, 0, 150, 0, 3}, Jitter,
             0}));

TEST(PeriodAnalysisTest, WithoutTracksOrReadsThereIsNoPeriod) {
  std::vector<double> flat;
  std::uint64_t state = 9;
  for (int i = 0; i < 3996; ++i) flat.push_back(0.105 + (Draw(state) % 100) * 1e-4);
  EXPECT_EQ(AnalyseProbePeriod(flat.data(), 3996, 100).misfit,
            PeriodMisfit::kNoCrossings);

  // Slow reads at random: no track length fits them.
  std::vector<double> random(3996, 0.4);
  for (int i = 0; i < 300; ++i) random[Draw(state) % 3996] = 1.3;
  EXPECT_EQ(AnalyseProbePeriod(random.data(), 3996, 100).misfit,
            PeriodMisfit::kIrregular);

  // Times with nothing in common.
  std::vector<double> scattered;
  for (int i = 0; i < 3996; ++i) scattered.push_back(0.1 + i * 0.01);
  EXPECT_EQ(AnalyseProbePeriod(scattered.data(), 3996, 100).misfit,
            PeriodMisfit::kNoRhythm);

  const std::vector<double> few = Table({2279, 8.333, 131, 0, 300, 0, 0}, 40);
  EXPECT_EQ(AnalyseProbePeriod(few.data(), 40, 131).misfit,
            PeriodMisfit::kTooFewReads);
}

TEST(PeriodAnalysisTest, APeriodNoSpindleHasIsNone) {
  // A rhythm of 2 ms tracks at 0.01 ms a read: 30000 rpm is the most.
  const std::vector<double> ms = Table({1000, 1.0, 10, 0, 100, 0, 0}, 3996);
  EXPECT_EQ(AnalyseProbePeriod(ms.data(), 3996, 10).misfit,
            PeriodMisfit::kImplausible);
}

}  // namespace
}  // namespace qv
