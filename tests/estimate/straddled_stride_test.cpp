// Telling a probe whose stride lay at the host's own pace: some reads at the
// stride's passage, some a turn later.
#include "estimate/straddled_stride.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

ProbePeriod Known() {
  ProbePeriod p;
  p.misfit = PeriodMisfit::kNone;
  p.sectorsPerTrack = 2000;
  p.periodMs = 8;
  p.turnsWaited = 1;
  return p;
}

// Reads at a stride of 250 sectors (1 ms of passage): `inTime` of every ten
// in time, `cached` of every ten answered at once, the rest a turn late.
std::vector<double> Reads(int inTime, int cached) {
  std::vector<double> ms;
  for (int i = 0; i < 400; ++i) {
    const int k = i % 10;
    ms.push_back(k < inTime ? 1.0 : k < inTime + cached ? 0.05 : 9.0);
  }
  return ms;
}

TEST(StraddledStrideTest, SomeReadsInTimeAndSomeATurnLate) {
  struct Case {
    const char* name;
    int inTime;
    int cached;
    bool straddles;
  };
  const Case cases[] = {
      {"half and half", 5, 0, true},
      {"a fifth in time", 2, 0, true},
      {"all in time", 10, 0, false},
      {"all a turn late", 0, 0, false},
      {"a few in time", 1, 0, false},
      {"cache answers, not reads in time", 0, 5, false},
  };
  for (const Case& c : cases) {
    const std::vector<double> ms = Reads(c.inTime, c.cached);
    EXPECT_EQ(StraddlesTheHost(ms.data(), 400, 250, Known()), c.straddles) << c.name;
  }
  const std::vector<double> ms = Reads(5, 0);
  EXPECT_FALSE(StraddlesTheHost(ms.data(), 400, 250, ProbePeriod{}))
      << "without a known pace";
  ProbePeriod inTime = Known();
  inTime.turnsWaited = 0;
  EXPECT_FALSE(StraddlesTheHost(ms.data(), 400, 250, inTime))
      << "behind a host that a finer stride outran";
}

}  // namespace
}  // namespace qv
