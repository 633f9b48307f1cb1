// A search for a zone boundary that the budget cut short, noted where it
// stopped so that it can go on later; and what to make of it going on.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

struct LeftSearch {
  std::int64_t lo = 0;  // bytes
  int a = 0;            // the outer zone's length
  std::int64_t hi = 0;
  int b = 0;
  int depth = 0;
  bool loMoved = false;
  bool hiMoved = false;
};

enum class ResumedSearch {
  kDone,       // it found every boundary it looked for
  kUntouched,  // cut short again before it moved: nothing changed
  // Cut short again after it found some: the boundaries it found lie next
  // to one left in the middle of what is still unknown, and the zone between
  // would take a length never shown for it; the table stays as it was.
  kUndone,
};

// From the searches that `resumed` left in its turn.
ResumedSearch OutcomeOf(const LeftSearch& resumed, const std::vector<LeftSearch>& leftAgain);

}  // namespace qv
