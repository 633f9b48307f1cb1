// What a search the budget cut short made of going on: done, untouched,
// or to be undone where it was cut short again after finding some.
#include "estimate/left_search.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {

TEST(LeftSearch, UndoesASearchCutShortAgainAfterItFoundSome) {
  const LeftSearch resumed{1000, 3370, 9000, 3282};
  const struct {
    const char* what;
    std::vector<LeftSearch> leftAgain;
    ResumedSearch outcome;
  } cases[] = {
      {"nothing left again", {}, ResumedSearch::kDone},
      {"left again where it stood", {{1000, 3370, 9000, 3282}}, ResumedSearch::kUntouched},
      {"left again nearer the boundary", {{5000, 3370, 9000, 3282}}, ResumedSearch::kUndone},
      {"a zone between found, the rest left", {{5000, 3340, 9000, 3282}},
       ResumedSearch::kUndone},
      {"left again in two", {{1000, 3370, 5000, 3340}, {5000, 3340, 9000, 3282}},
       ResumedSearch::kUndone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OutcomeOf(resumed, c.leftAgain), c.outcome) << c.what;
  }
}

}  // namespace qv
