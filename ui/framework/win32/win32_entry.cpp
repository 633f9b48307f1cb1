// The program's entry point on Windows: the framework's application start,
// with the command line's arguments in UTF-8.
#include "platform/program_arguments.h"
#include "ui/framework/application_entry.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The arguments come from the wide command line, not from argc and argv.
  return qv::ui::RunApplication(qv::ProgramArguments(0, nullptr));
}
