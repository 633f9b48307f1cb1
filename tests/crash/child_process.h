// Runs the crash child program, which lies beside the test program, and
// collects what it wrote to standard error and how it ended.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

struct ChildOutcome {
  bool started = false;
  std::string errorOutput;
  // Windows: the exit code, which is the exception code after a crash.
  std::uint32_t exitCode = 0;
  // Linux: the signal that ended the child, 0 when it exited.
  int endSignal = 0;
};

// Runs "qv_crash_child <kind>" and waits for its end.
ChildOutcome RunCrashChild(const char* kind);

}  // namespace qv
