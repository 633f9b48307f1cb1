// Installs the crash handler, then fails the way its one argument names: the
// real crashes whose reports the tests read from its standard error.
#include <cstdint>
#include <cstdio>
#include <cstring>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "crash/crash_handler.h"

namespace {

// Volatile, so that the compiler cannot see the faults coming.
volatile std::uintptr_t g_lowAddress = 0x10;
volatile int g_dividend = 1;
volatile int g_zero = 0;

[[gnu::noinline]] void WriteToLowAddress() {
  *reinterpret_cast<volatile int*>(g_lowAddress) = 1;
}

[[gnu::noinline]] int ReadFromLowAddress() {
  return *reinterpret_cast<volatile int*>(g_lowAddress);
}

// The processor must see this division, not the undefined-behaviour checks.
__attribute__((noinline, no_sanitize("undefined"))) int DivideByZero() {
  return g_dividend / g_zero;
}

[[gnu::noinline]] void ExecuteIllegalInstruction() { __builtin_trap(); }

[[gnu::noinline]] void HitBreakpoint() { asm volatile("int3"); }

[[gnu::noinline]] int Recurse(int depth) {
  volatile char area[1024];
  area[0] = static_cast<char>(depth);
  if (depth < 0) return 0;
  return Recurse(depth + 1) + area[0];
}

}  // namespace

int main(int argc, char** argv) {
#if !defined(_WIN32)
  // Neither a core file nor a hang when the handler misbehaves.
  const rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  alarm(60);
#endif
  qv::InstallCrashHandler();

  const char* kind = argc > 1 ? argv[1] : "";
  if (std::strcmp(kind, "write") == 0) WriteToLowAddress();
  if (std::strcmp(kind, "read") == 0) return ReadFromLowAddress();
  if (std::strcmp(kind, "divide") == 0) return DivideByZero();
  if (std::strcmp(kind, "illegal") == 0) ExecuteIllegalInstruction();
  if (std::strcmp(kind, "breakpoint") == 0) HitBreakpoint();
  if (std::strcmp(kind, "overflow") == 0) return Recurse(0);
  std::fprintf(stderr, "no crash named \"%s\"\n", kind);
  return 2;
}
