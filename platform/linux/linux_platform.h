// qv::Platform on real Linux block devices.
//
// Physical drive n ("\\.\PHYSICALDRIVEn", any letter case) is entry n of the
// platform's drive table: either the whole disks of sysfs in the order that
// drive_table.h states, or device paths named when the platform is made
// (`--device PATH`, loop devices in tests).
//
// Drive commands go through SG_IO (scsi_pass_through.h). Device controls:
// the drive geometry and the alignment property from the block layer's
// block lengths (BLKSSZGET, BLKPBSZGET, BLKALIGNOFF), the storage device
// descriptor, and the seek-penalty property from the block layer's
// rotational flag for disks without SCSI (block_rotational.h).
//
// Nothing is ever opened for writing, whatever access the caller asks for:
// every open is O_RDONLY | O_CLOEXEC, with O_DIRECT for kOpenNoBuffering.
// Reads, SG_IO and the block layer's size all work on a read-only
// descriptor, so no caller loses anything by it.
//
// Threading: the drive table is fixed at construction. Open devices live in
// a fixed table of slots claimed and released with atomic operations; a
// handle's position belongs to the one thread that uses the handle at a
// time. No call takes a lock, so the timed reads stay free of waits.
// LastError() is per thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/drive_table.h"
#include "platform/linux/system_calls.h"
#include "platform/platform.h"

namespace qv {

struct LinuxPlatformOptions {
  std::string sysfsRoot = "/sys";
  std::string devRoot = "/dev";
  SystemCalls* calls = nullptr;  // null: the real system calls
};

class LinuxPlatform final : public Platform {
 public:
  // The drive table of the sysfs tree at options.sysfsRoot.
  explicit LinuxPlatform(const LinuxPlatformOptions& options = {});
  // Drive n is devicePaths[n]; sysfs is asked only about their identity.
  explicit LinuxPlatform(const std::vector<std::string>& devicePaths,
                         const LinuxPlatformOptions& options = {});
  ~LinuxPlatform() override;
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  // Entry n is physical drive n.
  const std::vector<LinuxDrive>& Drives() const { return drives_; }
  // The devices of sysfs left out of Drives() for want of a medium.
  const std::vector<std::string>& DrivesWithoutMedium() const {
    return drivesWithoutMedium_;
  }

  DeviceHandle OpenDevice(const char* path, std::uint32_t access,
                          std::uint32_t share, std::uint32_t flags) override;
  bool CloseDevice(DeviceHandle device) override;
  bool SetDevicePosition(DeviceHandle device, std::int32_t low,
                         std::int32_t* high) override;
  bool ReadDevice(DeviceHandle device, void* buffer, std::uint32_t bytes,
                  std::uint32_t* bytesRead) override;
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
  // Root, or membership of the group of every drive in the table (of the
  // "disk" group when the table is empty); in drive_rights.cpp.
  bool UserMayOpenDrives() override;
  // Holds DEVROOT/cpu_dma_latency open with a latency of 0 written to it
  // (the kernel's CPU latency request, which lasts while it is open).
  bool BeginPreciseTiming() override;
  void EndPreciseTiming() override;

 private:
  static constexpr int kFree = -1;
  static constexpr int kBusy = -2;
  static constexpr std::size_t kMaxOpenDevices = 64;
  // fd >= 0: open. kFree: unused. kBusy: being opened or closed.
  struct Slot {
    std::atomic<int> fd{kFree};
    int drive = -1;
    std::int64_t position = 0;
  };

  Slot* Lookup(DeviceHandle device);
  bool QueryStorageProperty(const Slot& slot, const void* in,
                            std::uint32_t inSize, void* out,
                            std::uint32_t outSize,
                            std::uint32_t* bytesReturned);
  bool QueryDiskLength(const Slot& slot, void* out, std::uint32_t outSize,
                       std::uint32_t* bytesReturned);
  bool QueryGeometry(const Slot& slot, void* out, std::uint32_t outSize,
                     std::uint32_t* bytesReturned);
  bool QueryAlignment(int fd, void* out, std::uint32_t outSize,
                      std::uint32_t* bytesReturned);

  SystemCalls& calls_;
  std::string latencyPath_;
  std::atomic<int> latencyFd_{-1};
  // Filled while drives_ is built, so declared before it.
  std::vector<std::string> drivesWithoutMedium_;
  std::vector<LinuxDrive> drives_;
  std::array<Slot, kMaxOpenDevices> slots_;
};

// The machine's own drives: NativePlatform() as what it is on Linux.
LinuxPlatform& NativeLinuxPlatform();

}  // namespace qv
