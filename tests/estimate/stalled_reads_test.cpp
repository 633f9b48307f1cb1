// Telling a host's stalls from a drive's own slow reads, on hand-made read
// times: crossings every twelve reads, stalls at random places.
#include "estimate/stalled_reads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qv {
namespace {

constexpr double kFollowedMs = 0.45;
constexpr double kCrossingMs = 1.2;
constexpr double kTurnMs = 8.78;

// 240 reads of a stride of 190 sectors over tracks of 2280: a crossing
// every twelve reads, and a turn waited at each of `stalled`.
std::vector<double> Probe(const std::vector<int>& stalled) {
  std::vector<double> ms(240, kFollowedMs);
  for (std::size_t i = 11; i < ms.size(); i += 12) ms[i] = kCrossingMs;
  for (const int i : stalled) ms[i] = kTurnMs;
  return ms;
}

std::vector<int> Every(int first, int step, int count) {
  std::vector<int> reads;
  for (int i = 0; i < count; ++i) reads.push_back(first + i * step);
  return reads;
}

TEST(StalledReads, SlowReadsBeyondTheTracksCrossedTellAStallingHost) {
  const struct {
    std::vector<int> stalled;
    bool shown;
  } cases[] = {
      {{}, false},                  // a crossing a track, nothing more
      {{5, 30}, false},             // a stall or two is jitter's share
      {Every(3, 10, 20), true},     // one read in twelve stalled
      {Every(1, 4, 60), false},     // one in four: the host path waits as a rule
  };
  for (const auto& c : cases) {
    const std::vector<double> ms = Probe(c.stalled);
    const int slow = SlowReads(ms.data(), static_cast<int>(ms.size()));
    EXPECT_EQ(slow, std::count_if(ms.begin(), ms.end(),
                                  [](double t) { return t > kFollowedMs; }));
    EXPECT_EQ(SlowerThanItsTracks(slow, static_cast<int>(ms.size()), 190, 2280), c.shown)
        << c.stalled.size();
  }
}

TEST(StalledReads, TwoRunsThatDisagreeOnAFewReadsShowStalls) {
  const struct {
    std::vector<int> first, second;
    bool stalls;
  } cases[] = {
      {{}, {}, false},                                  // a drive that repeats itself
      {Every(3, 24, 10), {}, true},                     // stalls in one run
      {Every(3, 24, 10), Every(15, 24, 9), true},       // in each, elsewhere
      {{5}, {40}, false},                               // too few to tell
      {Every(1, 3, 80), Every(2, 3, 70), false},        // too many: no read repeats
  };
  for (const auto& c : cases) {
    const std::vector<double> a = Probe(c.first);
    const std::vector<double> b = Probe(c.second);
    const int stalled = ReadsStalledInOneRun(a.data(), b.data(), static_cast<int>(a.size()));
    EXPECT_EQ(RunsShowStalls(stalled, static_cast<int>(a.size())), c.stalls) << stalled;
  }
  // A crossing is slow in both runs: never a stall.
  const std::vector<double> calm = Probe({});
  EXPECT_EQ(ReadsStalledInOneRun(calm.data(), calm.data(), 240), 0);
}

TEST(StalledReads, TheFasterOfTwoRunsKeepsTheCrossingsAndDropsTheStalls) {
  std::vector<double> ms = Probe(Every(3, 10, 20));
  const std::vector<double> again = Probe(Every(7, 10, 20));
  KeepFaster(ms.data(), again.data(), static_cast<int>(ms.size()));
  EXPECT_EQ(ms, Probe({}));
}

TEST(StalledReads, TheFastestTimesOfAUnitOutvoteAStall) {
  const struct {
    std::vector<double> times;
    int of;
    double fastest;
    int asked;
  } cases[] = {
      {{kTurnMs, 1.0}, 2, 1.0, 2},           // a stalled read, then the drive's own
      {{1.0, kTurnMs}, 2, 1.0, 2},
      {{kTurnMs, kTurnMs, 1.0}, 3, 1.0, 3},  // two stalls in a row
      {{-1, 2.0}, 2, -1, 1},                 // a failed read fails it
      {{2.0, -1, 1.0}, 3, -1, 2},
  };
  for (const auto& c : cases) {
    std::size_t next = 0;
    const UnitTime fastest = FastestOf(
        [&](int u) {
          EXPECT_EQ(u, 4);
          return c.times[next++];
        },
        c.of);
    EXPECT_DOUBLE_EQ(fastest(4), c.fastest);
    EXPECT_EQ(static_cast<int>(next), c.asked);
  }
}

// A read that came in time was no stall's: only one that waited is timed
// again.
TEST(StalledReads, OnlyAReadThatWaitedIsTimedAgain) {
  const struct {
    std::vector<double> times;
    double fastest;
    int asked;
  } cases[] = {
      {{1.0}, 1.0, 1},
      {{kTurnMs, 1.0}, 1.0, 2},
      {{kTurnMs, kTurnMs, kTurnMs}, kTurnMs, 3},
      {{kTurnMs, -1}, -1, 2},
  };
  for (const auto& c : cases) {
    std::size_t next = 0;
    const UnitTime again =
        AgainWhileSlow([&](int) { return c.times[next++]; }, kTurnMs / 2, 3);
    EXPECT_DOUBLE_EQ(again(7), c.fastest);
    EXPECT_EQ(static_cast<int>(next), c.asked);
  }
}

}  // namespace
}  // namespace qv
