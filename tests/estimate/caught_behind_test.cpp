#include "estimate/caught_behind.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

constexpr double kPeriod = 8.0;
constexpr double kUnitMs = 0.01;
constexpr int kMost = 400;

// Reads that only the platter brings catch their block where the time
// before a read has passed; reads a cache answers, or a host slower than
// the reads looked at, or a failed read, tell no time at all.
TEST(CaughtBehind, TellsTheTimeBeforeAReadOnlyWhereThePlatterBringsTheReads) {
  const auto platter = [](double needUnits) {
    return [needUnits](int u) {
      return u * kUnitMs + (u - 1 < needUnits ? kPeriod : 0);
    };
  };
  const struct {
    const char* name;
    UnitTime reads;
    int unit;
  } cases[] = {
      {"the platter", platter(45.5), 47},
      {"a cache holding the blocks behind", [](int) { return 0.05; }, 0},
      {"a host slower than half a track", platter(kMost + 10), 0},
      {"a failed read", [](int u) { return u > 100 ? -1.0 : kPeriod; }, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirstCaughtBehind(c.reads, kMost, kPeriod), c.unit) << c.name;
  }
}

// Reads near the drop that waited outlast the caught ones by the turn the
// platter took, whatever turn the unit was counted in; reads far from the
// drop, carried along the track in a unit of the wrong length, would move
// it, and without both kinds there is none. The caught ones, carried to one
// unit, scatter by two completions seen late each.
TEST(CaughtBehind, TheReadsNearTheDropTellTheTurnAndHowLateCompletionsAreSeen) {
  const double unitMs = 0.004;
  const auto platter = [&](double lateMs) {
    std::vector<BehindRead> reads;
    for (int u = 100; u <= 120; ++u) {
      // Caught ones alternately late by nothing and by twice `lateMs`.
      const double caughtMs = u * unitMs + (u % 2) * 2 * lateMs;
      reads.push_back({u, caughtMs + (u < 110 ? kPeriod : 0)});
    }
    return reads;
  };
  std::vector<BehindRead> far = platter(0);
  for (int u = 400; u < 420; ++u) far.push_back({u, u * 0.0042 + kPeriod});
  const std::vector<BehindRead> noisy = platter(0.01);
  const std::vector<BehindRead> caughtOnly(noisy.begin() + 10, noisy.end());
  const struct {
    const char* name;
    std::vector<BehindRead> reads;
    double turn;
    double noise;  // 11 caught reads, 5 of them 0.02 ms late
  } cases[] = {
      {"the platter", platter(0), kPeriod, 0},
      {"completions seen late", noisy, kPeriod, 0.0074},
      {"reads far from the drop left out", far, kPeriod, 0},
      {"none waited", caughtOnly, -1, 0},
  };
  for (const auto& c : cases) {
    const BehindTurn t = TurnBehind(c.reads, 110, unitMs, kPeriod, 10);
    EXPECT_NEAR(t.turnMs, c.turn, 0.021) << c.name;
    EXPECT_NEAR(t.noiseMs, c.noise, 0.0005) << c.name;
  }
}

}  // namespace
}  // namespace qv
