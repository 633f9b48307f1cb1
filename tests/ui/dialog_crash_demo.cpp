// A build of the crash path that faults on purpose: installs the crash
// handler and writes to address 0x10, so that the report dialog shows.
#include <windows.h>

#include "crash/crash_handler.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  qv::InstallCrashHandler();
  int* volatile target = reinterpret_cast<int*>(0x10);
  *target = 1;
  return 0;
}
