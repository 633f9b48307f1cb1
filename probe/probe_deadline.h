// A drive that takes seconds for every read (a failing disk retrying each
// sector) would keep a run going for days. Every probe's reads get a time
// budget far beyond what the slowest healthy drive needs: 4096 reads that
// each wait a whole turn at 4200 rpm take under a minute. A probe that
// overruns it gives up as if a read had failed and notes why, so that the
// run gives up too instead of starting the next probe.
#pragma once

#include <cstdint>

namespace qv {

inline constexpr double kProbeBudgetSeconds = 120;

class ProbeDeadline {
 public:
  // The budget from the counter reading `start`, at `frequency` ticks per
  // second.
  ProbeDeadline(std::int64_t start, std::int64_t frequency)
      : start_(start),
        limit_(static_cast<std::int64_t>(kProbeBudgetSeconds *
                                         static_cast<double>(frequency))) {}

  // True once the counter reading `sample`, taken after `reads` reads, lies
  // past the budget; the drive is then noted as too slow. A comparison
  // alone until then: it may stand in a timed loop.
  bool Passed(std::int64_t sample, int reads) const {
    if (sample - start_ <= limit_) return false;
    NoteSlowDrive(reads, sample - start_, limit_);
    return true;
  }

 private:
  static void NoteSlowDrive(int reads, std::int64_t ticks, std::int64_t limit);

  std::int64_t start_;
  std::int64_t limit_;
};

// The probe of the calling thread that last gave up for want of time: how
// many reads it made and in how many seconds; no reads when none gave up
// since ForgetSlowDrive().
struct SlowDrive {
  int reads = 0;
  double seconds = 0;
};
SlowDrive LastSlowDrive();
void ForgetSlowDrive();

}  // namespace qv
