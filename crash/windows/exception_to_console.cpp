// Console programs show the crash report on standard error, byte for byte
// (the C library's text mode would turn its CR LF into CR CR LF).
#include <windows.h>

#include <cstring>

#include "crash/exception_dialog.h"

namespace qv {

void ShowExceptionDialog(const char* reportText) {
  const DWORD length = static_cast<DWORD>(std::strlen(reportText));
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), reportText, length, &written,
            nullptr);
}

}  // namespace qv
