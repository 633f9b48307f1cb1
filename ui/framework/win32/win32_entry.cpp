// The program's entry point on Windows: the framework's application start.
#include "ui/framework/application_entry.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return qv::ui::RunApplication();
}
