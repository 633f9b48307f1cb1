#include <windows.h>

#include "platform/console.h"

namespace qv {

void UseUtf8Console() { SetConsoleOutputCP(CP_UTF8); }

const char kNoPermissionAdvice[] = "run it as an administrator";

}  // namespace qv
