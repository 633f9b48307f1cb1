// The simulated machine's clocks besides the performance counter, all read
// off the one virtual time. Each runs at its own rate against the counter
// and starts where a test puts it, so a test can make the counter look fast
// or slow against the others, or make the millisecond counters wrap. A rate
// below 0 counts as 0.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace qv::sim {

struct ClockSettings {
  // PerformanceCounter() at virtual time 0.
  std::int64_t counterStart = 0;
  // TickCount() and MultimediaTime(): start + elapsed milliseconds x rate,
  // rounded down and wrapping at 2^32.
  std::uint32_t tickStart = 0;
  double tickRate = 1.0;
  std::uint32_t multimediaStart = 0;
  double multimediaRate = 1.0;
  // CurrentSystemTime(): start + elapsed time x rate, to 100 ns. A start that
  // is no valid date counts as 1601-01-01.
  SystemTime systemStart{2024, 1, 1, 1, 0, 0, 0, 0};
  double systemRate = 1.0;
};

// A millisecond counter after `now` ticks of 100 ns of virtual time.
std::uint32_t MillisecondClock(std::int64_t now, std::uint32_t start,
                               double rate);

// The wall clock after `now` ticks of virtual time.
SystemTime WallClock(std::int64_t now, const ClockSettings& settings);

}  // namespace qv::sim
