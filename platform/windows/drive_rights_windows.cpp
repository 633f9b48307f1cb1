// Raw reads of a physical drive need an administrator's token.
#include "platform/windows/windows_platform.h"

#include <windows.h>

namespace qv {

bool WindowsPlatform::UserMayOpenDrives() {
  SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &administrators)) {
    return false;
  }
  // The null token stands for the calling thread's own. An administrator whose process is not
  // elevated holds the group for denial only, so the answer is then FALSE.
  BOOL member = FALSE;
  const bool checked =
      CheckTokenMembership(nullptr, administrators, &member) != 0;
  // The SID is freed whether or not the check worked.
  FreeSid(administrators);
  return checked && member != FALSE;
}

}  // namespace qv
