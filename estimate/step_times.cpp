/*
 * Splits the drive's clock among nested steps: each Enter or Leave charges the time since the
 * previous call to the innermost open step.
 */
#include "estimate/step_times.h"

#include <cstring>

namespace qv {

void StepTimes::Charge(double now) {
  if (!open_.empty()) steps_[open_.back().step].seconds += now - last_;
  last_ = now;
}

void StepTimes::Enter(const char* name, double now) {
  Charge(now);
  std::size_t i = 0;
  while (i < steps_.size() && std::strcmp(steps_[i].name, name) != 0) ++i;
  if (i == steps_.size()) steps_.push_back({name, 0, 0});
  ++steps_[i].times;
  open_.push_back({i, now});
}

void StepTimes::Leave(double now) {
  Charge(now);
  if (open_.empty()) return;
  const Open o = open_.back();
  open_.pop_back();
  // A step called within itself is counted once, by its outermost call.
  for (const Open& outer : open_) {
    if (outer.step == o.step) return;
  }
  // Enter A at 0, B at 2, leave B at 5, A at 6: A owns 3 and totals 6.
  steps_[o.step].total += now - o.since;
}

}  // namespace qv
