// The program's entry point on Windows: the framework's application start,
// with the command line's arguments in UTF-8.
#include "ui/framework/application_entry.h"
#include "ui/framework/text_encoding.h"

#include <windows.h>
#include <shellapi.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wide != nullptr && i < count; ++i) {
    arguments.push_back(qv::ui::Utf16ToUtf8(
        reinterpret_cast<const char16_t*>(wide[i])));
  }
  LocalFree(wide);
  return qv::ui::RunApplication(std::move(arguments));
}
