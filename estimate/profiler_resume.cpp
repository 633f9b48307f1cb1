// Boundaries the budget left unfound, looked for again once the seeks are
// timed: the seeks need the zone table and take what they take, and the
// budget they leave goes to the searches the boundaries' share cut short,
// each going on from where it stopped.
#include "estimate/profiler.h"

namespace qv::profiling {

void Profiler::ResumeBoundaries() {
  if (left_.empty() || !Affords((kSkippedReads + 1) * lastReadMs_)) return;
  Step charged(*this, "resumed");
  std::vector<LeftSearch> left;
  left.swap(left_);
  // Each search noted where it stopped: those notes go, and a search that
  // runs out again notes its boundary anew.
  const auto noted = [&](const Boundary& x) {
    return std::any_of(left.begin(), left.end(), [&](const LeftSearch& s) {
      return x.outer == s.a && x.inner == s.b &&
             x.sector == device_.Align(s.lo + (s.hi - s.lo) / 2) / kSectorBytes;
    });
  };
  const auto kept = std::remove_if(boundaries_.begin(), boundaries_.end(), noted);
  r_.cuts.boundariesLeft -= static_cast<int>(boundaries_.end() - kept);
  boundaries_.erase(kept, boundaries_.end());
  boundariesBudget_ = 1;
  AppendLogNotify(context_, "\r\n区画の境目(続き)--->\r\n");
  for (const LeftSearch& s : left) {
    const std::vector<Boundary> before = boundaries_;
    const std::size_t found = found_.size();
    const int cut = r_.cuts.boundariesLeft;
    Search(s.lo, s.a, s.hi, s.b, s.depth, s.loMoved, s.hiMoved);
    const ResumedSearch outcome = OutcomeOf(s, left_);
    left_.clear();
    if (outcome != ResumedSearch::kUndone) continue;
    boundaries_ = before;
    found_.resize(found);
    r_.cuts.boundariesLeft = cut;
    Unresolved(s.lo, s.a, s.hi, s.b, kOutOfBudget);
  }
  r_.zones.clear();
  zoneStarts_.clear();
  zonePatterns_.clear();
  Zones();
}

}  // namespace qv::profiling
