/*
 * Forwards the SystemCalls methods unchanged to the kernel, and builds on Pread a loop that
 * gathers a whole range.
 */
#include "platform/linux/system_calls.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace qv {

namespace {

class RealCalls final : public SystemCalls {
 public:
  int Open(const char* path, int flags) override {
    return ::open(path, flags);
  }
  int Close(int fd) override { return ::close(fd); }
  ssize_t Pread(int fd, void* buffer, size_t bytes, off_t offset) override {
    return ::pread(fd, buffer, bytes, offset);
  }
  int Ioctl(int fd, unsigned long request, void* argument) override {
    return ::ioctl(fd, request, argument);
  }
  ssize_t Write(int fd, const void* buffer, size_t bytes) override {
    return ::write(fd, buffer, bytes);
  }
};

}  // namespace

SystemCalls& RealSystemCalls() {
  // Never destroyed, like the native platform that calls through it: a
  // worker still reading when the program exits must find it in place.
  static RealCalls* const calls = new RealCalls;
  return *calls;
}

ssize_t ReadFully(SystemCalls& calls, int fd, void* buffer, size_t bytes,
                  off_t offset) {
  auto* at = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < bytes) {
    // Buffer and offset advance together: after 100 of 4096 bytes, the next call asks for 3996 at
    // offset + 100.
    const ssize_t n = calls.Pread(fd, at + done, bytes - done,
                                  offset + static_cast<off_t>(done));
    // An interrupted call transferred nothing, so done stays and the same range is asked for
    // again.
    if (n < 0 && errno == EINTR) continue;
    // Bytes gathered before the error are not reported; the caller sees -1, not a short count.
    if (n < 0) return -1;
    // Zero means end of file; without this exit the loop would spin forever.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace qv
