// A platform that passes every call on to another one. Trace recording,
// replay checks and fault injection derive from it and override only the few
// calls they care about.
#pragma once

#include "platform/platform.h"

namespace qv {

// Being a Platform itself, it can serve as the target of another one, so several layers can be
// stacked. An override sees only calls made through this object; calls that the target makes on
// itself do not come back here.
class ForwardingPlatform : public Platform {
 public:
  explicit ForwardingPlatform(Platform& target) : target_(target) {}

  // Gives derived classes and their users the wrapped platform directly, past any overrides.
  Platform& target() { return target_; }

  DeviceHandle OpenDevice(const char* path, std::uint32_t access,
                          std::uint32_t share, std::uint32_t flags) override {
    return target_.OpenDevice(path, access, share, flags);
  }
  // Handles are the target's own and pass through unchanged, so a handle must come back to a layer
  // over the same target that opened it.
  bool CloseDevice(DeviceHandle device) override {
    return target_.CloseDevice(device);
  }
  bool SetDevicePosition(DeviceHandle device, std::int32_t low,
                         std::int32_t* high) override {
    return target_.SetDevicePosition(device, low, high);
  }
  bool ReadDevice(DeviceHandle device, void* buffer, std::uint32_t bytes,
                  std::uint32_t* bytesRead) override {
    return target_.ReadDevice(device, buffer, bytes, bytesRead);
  }
  // The command goes on by reference, so the answer lands in the caller's object; an override can
  // check the request before forwarding and alter the answer afterwards.
  bool SendCommand(DeviceHandle device, DeviceCommand& command) override {
    return target_.SendCommand(device, command);
  }
  bool DeviceControl(DeviceHandle device, std::uint32_t code, const void* in,
                     std::uint32_t inSize, void* out, std::uint32_t outSize,
                     std::uint32_t* bytesReturned) override {
    return target_.DeviceControl(device, code, in, inSize, out, outSize,
                                 bytesReturned);
  }
  // This reports the target's error. A derived class that fails a call by itself must override
  // this too, or the caller reads an unrelated code.
  std::uint32_t LastError() override { return target_.LastError(); }
  void* AllocatePages(std::size_t bytes) override {
    return target_.AllocatePages(bytes);
  }
  // Pages go back to the target that allocated them; an override of AllocatePages that supplies
  // its own memory needs a matching one here.
  void FreePages(void* pages) override { target_.FreePages(pages); }
  // Counter and frequency come from the same target and only make sense together, so replace both
  // or neither.
  std::int64_t PerformanceCounter() override {
    return target_.PerformanceCounter();
  }
  std::int64_t PerformanceFrequency() override {
    return target_.PerformanceFrequency();
  }
  std::uint32_t TickCount() override { return target_.TickCount(); }
  std::uint32_t MultimediaTime() override { return target_.MultimediaTime(); }
  SystemTime CurrentSystemTime() override {
    return target_.CurrentSystemTime();
  }
  bool SystemTimeToFileTime(const SystemTime& time,
                            std::uint64_t* fileTime) override {
    return target_.SystemTimeToFileTime(time, fileTime);
  }
  std::uint32_t ModuleFileName(char* buffer, std::uint32_t size) override {
    return target_.ModuleFileName(buffer, size);
  }
  std::uint32_t FileVersionInfoSize(const char* path) override {
    return target_.FileVersionInfoSize(path);
  }
  bool FileVersionInfo(const char* path, std::uint32_t size,
                       void* block) override {
    return target_.FileVersionInfo(path, size, block);
  }
  bool QueryFixedFileVersion(const void* block, std::uint32_t* mostSignificant,
                             std::uint32_t* leastSignificant) override {
    return target_.QueryFixedFileVersion(block, mostSignificant,
                                         leastSignificant);
  }
  bool UserMayOpenDrives() override { return target_.UserMayOpenDrives(); }
  // Begin and end are forwarded one for one, with no count kept here; an override that swallows
  // one should swallow the other.
  bool BeginPreciseTiming() override { return target_.BeginPreciseTiming(); }
  void EndPreciseTiming() override { target_.EndPreciseTiming(); }

 private:
  // Not owned: the target must outlive this object.
  Platform& target_;
};

}  // namespace qv
