// Waiting for an instant on CLOCK_MONOTONIC_RAW, the clock the Linux layer
// times reads with, to within a few microseconds.
#pragma once

#include <cstdint>

namespace qv::emulator {

// Nanoseconds on CLOCK_MONOTONIC_RAW.
std::int64_t RawNanoseconds();

// Makes the calling thread's sleeps end on time instead of up to 50 us late.
void TightenTimerSlack();

// Moves the calling thread to the real-time FIFO scheduler. False, with the
// thread left as it was, without the right to do so.
bool ServeInRealTime();

// Returns at `deadline` (CLOCK_MONOTONIC_RAW nanoseconds) or just after: it
// sleeps for the bulk of the wait and spins through its last stretch, which
// is longer than a sleep usually oversleeps.
void WaitUntil(std::int64_t deadline);

}  // namespace qv::emulator
