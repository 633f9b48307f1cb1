/*
 * Classifies how a resumed search ended by comparing what it left with its own bounds and lengths;
 * depth and moved flags play no part.
 */
#include "estimate/left_search.h"

namespace qv {

ResumedSearch OutcomeOf(const LeftSearch& resumed, const std::vector<LeftSearch>& leftAgain) {
  if (leftAgain.empty()) return ResumedSearch::kDone;
  if (leftAgain.size() == 1 && leftAgain[0].lo == resumed.lo && leftAgain[0].hi == resumed.hi &&
      leftAgain[0].a == resumed.a && leftAgain[0].b == resumed.b) {
    return ResumedSearch::kUntouched;
  }
  return ResumedSearch::kUndone;
}

}  // namespace qv
