// System calls that record every open and let a test answer device controls
// itself; everything else goes to the real calls.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/system_calls.h"

namespace qv {

class FakeSystemCalls : public SystemCalls {
 public:
  struct OpenCall {
    std::string path;
    int flags;
  };

  // Answers Ioctl(); returns the call's result and sets errno itself.
  std::function<int(int fd, unsigned long request, void* argument)> ioctl;
  // Answers Open() and Pread() in the same way when set; opens are
  // recorded either way.
  std::function<int(const char* path, int flags)> open;
  std::function<ssize_t(int fd, void* buffer, size_t bytes, off_t offset)>
      pread;

  int Open(const char* path, int flags) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      opens_.push_back({path, flags});
    }
    return open ? open(path, flags) : RealSystemCalls().Open(path, flags);
  }
  int Close(int fd) override { return RealSystemCalls().Close(fd); }
  ssize_t Pread(int fd, void* buffer, size_t bytes, off_t offset) override {
    return pread ? pread(fd, buffer, bytes, offset)
                 : RealSystemCalls().Pread(fd, buffer, bytes, offset);
  }
  int Ioctl(int fd, unsigned long request, void* argument) override {
    return ioctl ? ioctl(fd, request, argument)
                 : RealSystemCalls().Ioctl(fd, request, argument);
  }
  ssize_t Write(int fd, const void* buffer, size_t bytes) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++writes_;
    }
    return RealSystemCalls().Write(fd, buffer, bytes);
  }
  int writes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
  }

  std::vector<OpenCall> opens() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return opens_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<OpenCall> opens_;
  int writes_ = 0;
};

}  // namespace qv
