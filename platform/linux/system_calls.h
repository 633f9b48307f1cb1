// The few system calls through which the Linux layer reaches files and
// devices. Every open, read, write and device control of the layer goes
// through one of these, so a test can watch or replace them.
#pragma once

#include <sys/types.h>

namespace qv {

class SystemCalls {
 public:
  virtual ~SystemCalls() = default;
  // As open(2) without a mode: the layer never creates a file.
  virtual int Open(const char* path, int flags) = 0;
  virtual int Close(int fd) = 0;
  virtual ssize_t Pread(int fd, void* buffer, size_t bytes, off_t offset) = 0;
  virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
  // As write(2); only ever for the power-management request, never on a
  // drive.
  virtual ssize_t Write(int fd, const void* buffer, size_t bytes) = 0;
};

// The real calls; errno is left as the kernel set it.
SystemCalls& RealSystemCalls();

// Reads up to `bytes` of a file at `offset`, going on after interruptions and
// partial transfers until the request is complete or the end of the file.
// Returns the count read, or -1 with errno set. For attribute and program
// files only: device reads are single calls (see LinuxPlatform::ReadDevice).
ssize_t ReadFully(SystemCalls& calls, int fd, void* buffer, size_t bytes,
                  off_t offset);

}  // namespace qv
