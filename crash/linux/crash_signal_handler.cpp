// The Linux crash report: a handler for the fatal signals that writes the
// report to standard error, hands it to a viewer process when one is set,
// then lets the signal end the process as it would have without us.
// Everything the handler calls is async-signal-safe: the report is formatted
// by our own code into areas on the handler's stack, and leaves through
// write(2); the viewer is started with pipe, _Fork, dup2 and execve, and
// waited for with waitpid.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "crash/crash_handler.h"
#include "crash/crash_report.h"
#include "crash/linux/signal_exception.h"
#include "platform/version.h"

namespace qv {

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};

// The handler's own stack, so that a thread that has run out of stack can
// still be reported.
alignas(16) char g_alternateStack[64 * 1024];

// Read at installation: reading it the first time takes the heap and locks,
// which a signal handler must not.
const char* g_versionText = "0.0.0";

const char* g_viewerPath = nullptr;
const char* const* g_viewerArguments = nullptr;

void WriteAll(int file, const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(file, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
}

// Starts the viewer with the report on its standard input and waits until
// the user has closed it.
void ShowInViewer(const char* text, std::size_t length) {
  int channel[2];
  if (g_viewerPath == nullptr || pipe(channel) != 0) return;
  const pid_t viewer = _Fork();
  if (viewer == 0) {
    dup2(channel[0], STDIN_FILENO);
    close(channel[0]);
    close(channel[1]);
    execve(g_viewerPath, const_cast<char* const*>(g_viewerArguments), environ);
    _exit(127);
  }
  close(channel[0]);
  // A viewer that ends early must not end this process with SIGPIPE.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  if (viewer > 0) WriteAll(channel[1], text, length);
  close(channel[1]);
  if (viewer < 0) return;
  int status = 0;
  while (waitpid(viewer, &status, 0) < 0 && errno == EINTR) {
  }
}

void HandleCrashSignal(int signal, siginfo_t* info, void* context) {
  ExceptionRecord record;
  ProcessorContext registers;
  DescribeSignal(signal, *info, *static_cast<const ucontext_t*>(context),
                 &record, &registers);
  const ExceptionPointers pointers{&record, &registers};
  ReportBuffer report;
  BuildCrashReport(report, g_versionText, &pointers);
  // One write: at most 4094 bytes, which a pipe takes whole, so reports of
  // two threads failing at once do not interleave.
  WriteAll(STDERR_FILENO, report.text, static_cast<std::size_t>(report.length));
  ShowInViewer(report.text, static_cast<std::size_t>(report.length));

  // The signal stays blocked until the handler returns; then the default
  // action ends the process with the signal's usual status.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

}  // namespace

void ShowCrashReportsWith(const char* path, const char* const* arguments) {
  g_viewerPath = path;
  g_viewerArguments = arguments;
}

void InstallCrashHandler() {
  g_versionText = GetVersionString();

  stack_t alternate = {};
  alternate.ss_sp = g_alternateStack;
  alternate.ss_size = sizeof g_alternateStack;
  sigaltstack(&alternate, nullptr);

  struct sigaction action = {};
  action.sa_sigaction = HandleCrashSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // A second fault while reporting ends the process at once.
  sigemptyset(&action.sa_mask);
  for (const int signal : kCrashSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kCrashSignals) sigaction(signal, &action, nullptr);
}

}  // namespace qv
