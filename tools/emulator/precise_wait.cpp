#include "tools/emulator/precise_wait.h"

#include <sched.h>
#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

namespace qv::emulator {

namespace {

// Past the 99th percentile of how late a short sleep wakes on a loaded VM.
constexpr std::int64_t kSpinNanoseconds = 80000;
// Above ordinary threads and below the kernel's own real-time threads.
constexpr int kRealTimePriority = 10;

// Tells the core that this is a busy wait, where the core has such a hint.
inline void RelaxWhileSpinning() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

std::int64_t RawNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_RAW, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void TightenTimerSlack() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

bool ServeInRealTime() {
  sched_param parameter{};
  parameter.sched_priority = kRealTimePriority;
  return sched_setscheduler(0, SCHED_FIFO, &parameter) == 0;
}

void WaitUntil(std::int64_t deadline) {
  // clock_nanosleep cannot sleep on the raw clock; a relative sleep on the
  // monotonic one drifts from it by parts per million only.
  std::int64_t remaining = deadline - RawNanoseconds();
  while (remaining > kSpinNanoseconds) {
    const std::int64_t sleep = remaining - kSpinNanoseconds;
    timespec span{static_cast<time_t>(sleep / 1000000000),
                  static_cast<long>(sleep % 1000000000)};
    if (clock_nanosleep(CLOCK_MONOTONIC, 0, &span, nullptr) != EINTR) break;
    remaining = deadline - RawNanoseconds();
  }
  while (RawNanoseconds() < deadline) RelaxWhileSpinning();
}

}  // namespace qv::emulator
