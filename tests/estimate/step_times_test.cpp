// Drive time by step: each step's own time and its time with the steps it
// called, a step called within itself counted once.
#include "estimate/step_times.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

const StepSeconds* Find(const StepTimes& t, const std::string& name) {
  for (const StepSeconds& s : t.steps()) {
    if (name == s.name) return &s;
  }
  return nullptr;
}

TEST(StepTimes, ChargesEachStepItsOwnTimeAndTheStepsItCalled) {
  StepTimes t;
  t.Enter("search", 0);
  t.Enter("fit", 1);       // search: 1 s of its own
  t.Leave(3);              // fit: 2 s
  t.Enter("search", 4);    // search: 1 s more; called within itself
  t.Enter("fit", 6);       // search: 2 s more
  t.Leave(7);              // fit: 1 s more
  t.Leave(8);              // search: 1 s more
  t.Leave(10);             // search: 2 s more
  t.Enter("seeks", 12);    // the gap between steps is no step's
  t.Leave(15);
  const struct {
    const char* name;
    double own, all;
    int times;
  } cases[] = {{"search", 7, 10, 2}, {"fit", 3, 3, 2}, {"seeks", 3, 3, 1}};
  ASSERT_EQ(t.steps().size(), 3u);
  for (const auto& c : cases) {
    const StepSeconds* s = Find(t, c.name);
    ASSERT_NE(s, nullptr) << c.name;
    EXPECT_DOUBLE_EQ(s->seconds, c.own) << c.name;
    EXPECT_DOUBLE_EQ(s->total, c.all) << c.name;
    EXPECT_EQ(s->times, c.times) << c.name;
  }
  t.Leave(20);  // one too many: nothing is charged
  EXPECT_DOUBLE_EQ(Find(t, "seeks")->seconds, 3);
}

}  // namespace
}  // namespace qv
