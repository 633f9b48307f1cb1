#include "estimate/caught_settle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace qv {
namespace {

constexpr int kUnits = 1000;
constexpr double kPeriod = 10.0;  // a unit is 0.01 ms
constexpr double kCaughtMs = 5.0;  // the read at unit 37

// The drive is ready for a read 40.3 units along, each command late or
// early by its own jitter of up to `spread` units; a caught read's time is
// its sector's, a read that came too late waits a turn. `extraMs` adds to
// the times the host sees, by read.
struct Reads {
  double spread = 4;
  double need = 40.3;
  double extraMs[16] = {};
  int n = 0;
  std::minstd_rand draws{7};
  double operator()(int u) {
    const int i = n++;
    const double jitter = 2.0 * (draws() - 1.0) / (draws.max() - 1.0) - 1.0;
    const double late = need + spread * jitter;
    const double ms = kCaughtMs + 0.01 * (u - 37) + (u < late ? kPeriod : 0);
    return ms + (i < 16 ? extraMs[i] : 0);
  }
};

// A single search ends wherever the one read nearest the drop happened to
// land (here unit 37, 3.3 units early); reads that step down when caught
// and up when not settle round the unit caught half the time.
TEST(CaughtSettle, SettlesRoundTheUnitCaughtHalfTheTime) {
  for (const double spread : {0.0, 4.0}) {
    Reads reads;
    reads.spread = spread;
    const CaughtSettle s = SettleCaughtUnit(std::ref(reads), 37, kCaughtMs, kUnits,
                                            kPeriod, 1, 16, 1);
    ASSERT_TRUE(s.ok) << spread;
    EXPECT_NEAR(s.unit, 40.3 + 0.5, 0.8) << spread;
    EXPECT_NEAR(s.fromMs, kCaughtMs, 1e-9) << spread;
    EXPECT_EQ(s.reads, 16);
  }
}

// A caught read that the host saw late, or that missed its turn although
// the drive was ready, moves neither the time nor the drop by much.
TEST(CaughtSettle, AStalledOrMissedReadMovesNeitherTheTimeNorTheDrop) {
  Reads reads;
  reads.spread = 0;
  reads.extraMs[5] = 0.4;      // seen late
  reads.extraMs[10] = kPeriod;  // waited a turn it did not need to
  const CaughtSettle s =
      SettleCaughtUnit(std::ref(reads), 37, kCaughtMs, kUnits, kPeriod, 1, 16, 1);
  ASSERT_TRUE(s.ok);
  EXPECT_NEAR(s.fromMs, kCaughtMs, 1e-9);
  EXPECT_NEAR(s.unit, 40.8, 0.8);
}

// The spread is the drop's own: wider jitter, wider spread.
TEST(CaughtSettle, TheSpreadGrowsWithTheJitter) {
  double spreads[2];
  int k = 0;
  for (const double spread : {0.5, 12.0}) {
    Reads reads;
    reads.spread = spread;
    const CaughtSettle s = SettleCaughtUnit(std::ref(reads), 40, kCaughtMs + 0.03,
                                            kUnits, kPeriod, 1, 32, 1);
    ASSERT_TRUE(s.ok) << spread;
    spreads[k++] = s.spreadUnits;
  }
  EXPECT_GT(spreads[0], 0);
  EXPECT_GT(spreads[1], 2 * spreads[0]);
}

TEST(CaughtSettle, NoDropWhereTheReadsFailOrNeverTurnBack) {
  const struct {
    const char* name;
    UnitTime reads;
    int from;
  } cases[] = {
      {"a read fails", [](int) { return -1.0; }, 37},
      {"every read waits", [](int u) { return kCaughtMs + kPeriod + 0.01 * u; }, 37},
      // The drop lies before the track's first unit: all are caught.
      {"every read caught", [](int u) { return kCaughtMs + 0.01 * (u - 3); }, 3},
      {"from outside the track", [](int u) { return kCaughtMs + 0.01 * u; }, 0},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(SettleCaughtUnit(c.reads, c.from, kCaughtMs, kUnits, kPeriod, 1, 16, 1).ok)
        << c.name;
  }
}

// The drop lies far before the track's first unit, so that every read is
// caught but those a stall made wait a turn, which turn the reads back as a
// drop would. Next to it drops at the track's start, within the jitter,
// where reads at its first unit are caught about half the time or a little
// more by chance.
TEST(CaughtSettle, ADropBeforeTheTrackIsNotTakenForOneAtItsStart) {
  const struct {
    const char* name;
    double need;
    double spread;
    bool stalls;
    bool ok;
  } cases[] = {
      {"far before the track, between stalls", -150, 0, true, false},
      {"just after the track's start", 0.3, 4, false, true},
      {"within the jitter before the track's start", -2, 4, false, true},
  };
  for (const auto& c : cases) {
    Reads reads;
    reads.need = c.need;
    reads.spread = c.spread;
    if (c.stalls) reads.extraMs[4] = reads.extraMs[9] = reads.extraMs[13] = kPeriod;
    const CaughtSettle s = SettleCaughtUnit(std::ref(reads), 3, kCaughtMs - 0.34, kUnits,
                                            kPeriod, 1, 24, 0);
    EXPECT_EQ(s.ok, c.ok) << c.name;
  }
}

// Stalls that make reads wait where they would be caught leave two caught
// reads among six: the median of two would be the later, one seen late.
// The search's own caught read joins them; with one caught read there is
// no median.
TEST(CaughtSettle, TheSearchsCaughtReadJoinsTooFewCaughtOnes) {
  const struct {
    int reads;
    bool ok;
  } cases[] = {{6, true}, {4, false}};
  for (const auto& c : cases) {
    Reads reads;
    reads.spread = 0;
    reads.extraMs[1] = 0.3;  // the first caught read, seen late
    reads.extraMs[3] = reads.extraMs[5] = kPeriod;
    const CaughtSettle s = SettleCaughtUnit(std::ref(reads), 40, kCaughtMs + 0.03, kUnits,
                                            kPeriod, 1, c.reads, 1);
    ASSERT_EQ(s.ok, c.ok) << c.reads;
    if (s.ok) {
      EXPECT_NEAR(s.fromMs, kCaughtMs + 0.03, 1e-9);
    }
  }
}

// A search that a stall put far above the drop: every read is caught, but
// stalls that make reads wait turn them back, early or late in their walk
// down. Caught below where they seem to settle, or settling only in their
// last few reads, they have not found the drop.
TEST(CaughtSettle, ReadsStillWalkingDownToTheDropHaveNotSettled) {
  const struct {
    const char* name;
    int stalls[3];
    int reads;
  } cases[] = {
      {"stalls early", {0, 2, 3}, 16},
      {"stalls late", {11, 13, -1}, 15},
  };
  for (const auto& c : cases) {
    Reads reads;
    reads.need = -150;
    reads.spread = 0;
    for (const int i : c.stalls) {
      if (i >= 0) reads.extraMs[i] = kPeriod;
    }
    EXPECT_FALSE(SettleCaughtUnit(std::ref(reads), 40, kCaughtMs + 0.03, kUnits, kPeriod, 1,
                                  c.reads, 1)
                     .ok)
        << c.name;
  }
}

}  // namespace
}  // namespace qv
