// Shows the crash report in a plain message box, until the report dialog
// with its copy button takes over.
#include <windows.h>

#include <string>

#include "crash/exception_dialog.h"

namespace qv {

void ShowExceptionDialog(const char* reportText) {
  std::wstring text;
  const int units = MultiByteToWideChar(CP_UTF8, 0, reportText, -1, nullptr, 0);
  if (units > 0) {
    text.resize(static_cast<std::size_t>(units));
    MultiByteToWideChar(CP_UTF8, 0, reportText, -1, text.data(), units);
  }
  MessageBoxW(nullptr, text.c_str(), L"Quenvarix 例外発生",
              MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

}  // namespace qv
