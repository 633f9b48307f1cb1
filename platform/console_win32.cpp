#include <windows.h>

#include <cstdlib>

#include "platform/console.h"

namespace qv {

namespace {

UINT g_previousOutputCodePage = 0;

void RestoreOutputCodePage() { SetConsoleOutputCP(g_previousOutputCodePage); }

// Ctrl+C, Ctrl+Break and closing the console end the process without the
// exit handlers.
BOOL WINAPI RestoreOnConsoleEnd(DWORD) {
  RestoreOutputCodePage();
  return FALSE;  // the default handler still ends the process
}

}  // namespace

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void UseUtf8Console() {
  // The console's code page outlives this program: it goes back at exit.
  const UINT previous = GetConsoleOutputCP();  // 0: no console
  if (previous == 0 || previous == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) {
    return;
  }
  g_previousOutputCodePage = previous;
  std::atexit(RestoreOutputCodePage);
  SetConsoleCtrlHandler(RestoreOnConsoleEnd, TRUE);
}

const char kNoPermissionAdvice[] = "run it as an administrator";

const char kRefusedWithRightsAdvice[] =
    "Windows refuses it even to an administrator (a security program or a "
    "policy may forbid raw reads of the drive)";

}  // namespace qv
