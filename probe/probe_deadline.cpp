#include "probe/probe_deadline.h"

namespace qv {

namespace {

// Each run has a worker thread of its own.
thread_local SlowDrive t_slowDrive;

}  // namespace

void ProbeDeadline::NoteSlowDrive(int reads, std::int64_t ticks,
                                  std::int64_t limit) {
  t_slowDrive.reads = reads;
  t_slowDrive.seconds = static_cast<double>(ticks) /
                        static_cast<double>(limit) * kProbeBudgetSeconds;
}

SlowDrive LastSlowDrive() { return t_slowDrive; }

void ForgetSlowDrive() { t_slowDrive = SlowDrive{}; }

}  // namespace qv
