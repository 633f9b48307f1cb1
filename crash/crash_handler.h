// The process's last chance to say why it died.
#pragma once

namespace qv {

// Installs the crash report for the whole process, replacing whatever was
// installed before, and reads the version text once so that the report
// finds it ready. Call it first thing at start-up, on the main thread.
//
// Windows: the unhandled-exception filter, which shows the report through
// ShowExceptionDialog (crash/exception_dialog.h) on the faulting thread and
// then lets the process end. The calling thread keeps 64 KiB of its stack
// for the filter after a stack overflow.
//
// Linux: handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGTRAP, which
// write the report to standard error and end the process with the signal's
// usual status. They run on an alternate signal stack of the calling thread,
// so a stack overflow there is reported too. On other threads every fault
// but a stack overflow is reported; a stack overflow there ends the process
// without a report.
void InstallCrashHandler();

// Linux: a program that shows the report, started by the handler after it
// has written the report to standard error: `arguments` (null-terminated,
// the program's name first) are passed to the executable at `path`, the
// report arrives on its standard input, and the faulting process waits for
// it to end before it ends itself. Both must stay valid for the life of the
// process. Without it the report only goes to standard error.
void ShowCrashReportsWith(const char* path, const char* const* arguments);

}  // namespace qv
