// Drive time by step of a run: each step's own time, what the steps it
// calls take counted to them. Tells where a budget goes.
#pragma once

#include <cstddef>
#include <vector>

namespace qv {

struct StepSeconds {
  const char* name = nullptr;
  double seconds = 0;  // its own
  double total = 0;    // the steps it called included
  int times = 0;
};

class StepTimes {
 public:
  // `now`: the drive's clock in seconds.
  void Enter(const char* name, double now);
  void Leave(double now);
  const std::vector<StepSeconds>& steps() const { return steps_; }

 private:
  void Charge(double now);
  std::vector<StepSeconds> steps_;
  struct Open {
    std::size_t step;
    double since;
  };
  std::vector<Open> open_;
  double last_ = 0;
};

}  // namespace qv
