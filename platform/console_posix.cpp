/*
 * Supplies the POSIX side of the console interface: no code page to switch, a terminal test on the
 * standard error descriptor, and advice worded for Linux.
 */
#include "platform/console.h"

#include <unistd.h>

namespace qv {

void UseUtf8Console() {}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

const char kNoPermissionAdvice[] =
    "run it as root or as a member of the disk group";

const char kRefusedWithRightsAdvice[] =
    "the kernel refuses it even to this user (in a container the device must "
    "be allowed in, e.g. docker run --device; a security module such as "
    "SELinux or AppArmor may forbid it)";

}  // namespace qv
