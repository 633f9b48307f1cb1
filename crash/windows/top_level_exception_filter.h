// The Windows unhandled-exception filter behind InstallCrashHandler().
#pragma once

#include <windows.h>

namespace qv {

// Builds the crash report from the system's record of the exception, shows
// it through ShowExceptionDialog() and returns EXCEPTION_EXECUTE_HANDLER
// once the dialog has closed, so that the process then ends.
LONG WINAPI TopLevelExceptionFilter(EXCEPTION_POINTERS* pointers);

}  // namespace qv
