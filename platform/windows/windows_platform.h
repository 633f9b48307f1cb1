// The real Win32 calls behind qv::Platform. Holds no state but whether it
// holds the timer, so every call may come from any thread; LastError() is
// the calling thread's GetLastError().
#pragma once

#include <atomic>

#include "platform/platform.h"

namespace qv {

class WindowsPlatform final : public Platform {
 public:
  DeviceHandle OpenDevice(const char* path, std::uint32_t access,
                          std::uint32_t share, std::uint32_t flags) override;
  bool CloseDevice(DeviceHandle device) override;
  bool SetDevicePosition(DeviceHandle device, std::int32_t low,
                         std::int32_t* high) override;
  bool ReadDevice(DeviceHandle device, void* buffer, std::uint32_t bytes,
                  std::uint32_t* bytesRead) override;
  // IOCTL_SCSI_PASS_THROUGH, or IOCTL_ATA_PASS_THROUGH for the ATA route
  // (pass_through_areas.h).
  bool SendCommand(DeviceHandle device, DeviceCommand& command) override;
  bool DeviceControl(DeviceHandle device, std::uint32_t code, const void* in,
                     std::uint32_t inSize, void* out, std::uint32_t outSize,
                     std::uint32_t* bytesReturned) override;
  std::uint32_t LastError() override;

  void* AllocatePages(std::size_t bytes) override;
  void FreePages(void* pages) override;

  std::int64_t PerformanceCounter() override;
  std::int64_t PerformanceFrequency() override;
  std::uint32_t TickCount() override;
  std::uint32_t MultimediaTime() override;
  SystemTime CurrentSystemTime() override;
  bool SystemTimeToFileTime(const SystemTime& time,
                            std::uint64_t* fileTime) override;

  std::uint32_t ModuleFileName(char* buffer, std::uint32_t size) override;
  std::uint32_t FileVersionInfoSize(const char* path) override;
  bool FileVersionInfo(const char* path, std::uint32_t size,
                       void* block) override;
  bool QueryFixedFileVersion(const void* block, std::uint32_t* mostSignificant,
                             std::uint32_t* leastSignificant) override;
  bool UserMayOpenDrives() override;
  // A 1 ms system timer (timeBeginPeriod) while held.
  bool BeginPreciseTiming() override;
  void EndPreciseTiming() override;

 private:
  std::atomic<bool> precise_{false};
};

}  // namespace qv
