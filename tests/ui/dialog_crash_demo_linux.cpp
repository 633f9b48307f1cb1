// A build of the crash path that faults on purpose, for the GUI check on
// Linux: installs the crash handler with the dialog program named by the
// only argument as the report's viewer, then writes to address 0x10.
#include <cstdio>

#include "crash/crash_handler.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PATH_OF_QUENVARIX\n", argv[0]);
    return 2;
  }
  static const char* const kViewer[] = {"quenvarix", "--show-crash-report",
                                        nullptr};
  qv::InstallCrashHandler();
  qv::ShowCrashReportsWith(argv[1], kViewer);
  int* volatile target = reinterpret_cast<int*>(0x10);
  *target = 1;
  return 0;
}
