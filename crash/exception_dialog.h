// Where a crash report is shown: by the Windows crash filter on the thread
// that faulted, and by the Linux dialog program in the process that the
// crash handler starts.
#pragma once

namespace qv {

// Shows `reportText` (UTF-8, CR LF line ends, at most 4095 bytes) in the
// modal report dialog and returns once the user has closed it. Called on the
// faulting thread from inside the unhandled-exception filter, with the rest
// of the process still running; it may use the heap. The program links
// exactly one implementation.
void ShowExceptionDialog(const char* reportText);

}  // namespace qv
