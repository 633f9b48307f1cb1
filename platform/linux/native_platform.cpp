#include "platform/linux/linux_platform.h"

namespace qv {

LinuxPlatform& NativeLinuxPlatform() {
  // Never destroyed: a worker thread still running while the program exits
  // must not meet a platform that is gone.
  static LinuxPlatform* const platform = new LinuxPlatform();
  return *platform;
}

Platform& NativePlatform() { return NativeLinuxPlatform(); }

}  // namespace qv
