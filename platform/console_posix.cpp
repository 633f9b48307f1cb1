#include "platform/console.h"

#include <unistd.h>

namespace qv {

void UseUtf8Console() {}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

const char kNoPermissionAdvice[] =
    "run it as root or as a member of the disk group";

}  // namespace qv
