// What the program's entry point runs: the application object's
// InitInstance. Returns the process's exit code. Kept apart from the
// framework's classes so that the Win32 entry point can include it with
// <windows.h>.
#pragma once

namespace qv::ui {

int RunApplication();

}  // namespace qv::ui
