#include "platform/console.h"

namespace qv {

void UseUtf8Console() {}

const char kNoPermissionAdvice[] =
    "run it as root or as a member of the disk group";

}  // namespace qv
