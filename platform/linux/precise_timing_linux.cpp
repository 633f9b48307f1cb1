/*
 * Holds a CPU latency request through one descriptor in latencyFd_, which all threads share;
 * beginning twice still needs only one end.
 */
#include <fcntl.h>

#include <cstdint>

#include "platform/linux/linux_platform.h"

namespace qv {

bool LinuxPlatform::BeginPreciseTiming() {
  if (latencyFd_.load() >= 0) return true;
  const int fd = calls_.Open(latencyPath_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const std::int32_t noLatency = 0;
  if (calls_.Write(fd, &noLatency, sizeof noLatency) !=
      static_cast<ssize_t>(sizeof noLatency)) {
    calls_.Close(fd);
    return false;
  }
  int none = -1;
  // Another thread may have stored its descriptor meanwhile; then this one is surplus.
  if (!latencyFd_.compare_exchange_strong(none, fd)) calls_.Close(fd);
  return true;
}

void LinuxPlatform::EndPreciseTiming() {
  const int fd = latencyFd_.exchange(-1);
  if (fd >= 0) calls_.Close(fd);
}

}  // namespace qv
