#include "estimate/caught_behind.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qv
