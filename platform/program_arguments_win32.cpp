/*
 * Splits the process's wide command line and converts each argument to UTF-8, ignoring the
 * parameters.
 */
#include <windows.h>
#include <shellapi.h>

#include "platform/program_arguments.h"
#include "platform/windows/wide_text.h"

namespace qv {

std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  // Index 0 is the program's name; a failed split gives an empty list.
  for (int i = 1; wide != nullptr && i < count; ++i) {
    arguments.push_back(Utf8FromWide(wide[i]));
  }
  // The pointers and strings share one block, so one call frees them all; null is harmless.
  LocalFree(wide);
  return arguments;
}

}  // namespace qv
