// What the program's entry point runs: the application object's
// InitApplication with the command line's arguments (UTF-8, without the
// program's name), then, if that agreed, its InitInstance. Returns the
// process's exit code. Kept apart from the
// framework's classes so that the Win32 entry point can include it with
// <windows.h>.
#pragma once

#include <string>
#include <vector>

namespace qv::ui {

int RunApplication(std::vector<std::string> arguments);

}  // namespace qv::ui
