/*
 * Drives the Linux platform layer through recorded system calls and then checks the flags of each
 * open it made. One fake disk is reached by two platforms, one finding it through sysfs and one
 * given its path, with every combination of the access and flag tables. The loop notes for each
 * attempt whether unbuffered reads were asked for, and the final pass matches these notes, in
 * order, with the recorded opens of the device.
 */
#include <fcntl.h>
#include <linux/fs.h>
#include <scsi/sg.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/linux_platform.h"
#include "tests/platform/linux_fake_sysfs.h"
#include "tests/platform/linux_fake_system_calls.h"

namespace qv {
namespace {

// Whatever access a caller asks for, the layer opens nothing for writing:
// every open it makes, of devices, sysfs files and executables alike, is
// read-only and closed on exec, and O_DIRECT appears exactly where the
// caller asked for unbuffered reads.
constexpr std::uint32_t kAccesses[] = {kAccessRead, kAccessWrite,
                                      kAccessRead | kAccessWrite};
// Write-through is included to show that it does not bring in O_DIRECT by itself.
constexpr std::uint32_t kFlags[] = {0, kOpenNoBuffering, kOpenWriteThrough,
                                    kOpenNoBuffering | kOpenWriteThrough};

TEST(LinuxOpenFlags, EveryOpenIsReadOnlyAndDirectOnlyWhereAsked) {
  FakeSysfs sysfs;
  ASSERT_TRUE(sysfs.ok());
  sysfs.AddDisk("sda", "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block",
                {{"device/model", "QV DISK\n"}});
  FakeSystemCalls calls;
  // Only the size request is answered, with the length of the fake disk's file. Other requests
  // fail with ENOTTY, so the commands below have to succeed without help from the device.
  calls.ioctl = [](int, unsigned long request, void* argument) {
    if (request == BLKGETSIZE64) {
      *static_cast<std::uint64_t*>(argument) = 4096;
      return 0;
    }
    errno = ENOTTY;
    return -1;
  };
  LinuxPlatform bySysfs(sysfs.Options(&calls));
  LinuxPlatform byPath({sysfs.devRoot() + "/sda"}, sysfs.Options(&calls));
  const std::string device = sysfs.devRoot() + "/sda";

  std::vector<bool> directAsked;  // per device open, in order
  for (LinuxPlatform* platform : {&bySysfs, &byPath}) {
    for (std::uint32_t access : kAccesses) {
      for (std::uint32_t flags : kFlags) {
        // Noted before the open, because the fake calls record an attempt even when it fails.
        // Otherwise a refused O_DIRECT would shift the later matches.
        directAsked.push_back((flags & kOpenNoBuffering) != 0);
        const DeviceHandle handle = platform->OpenDevice(
            "\\\\.\\PHYSICALDRIVE0", access, kShareRead | kShareWrite, flags);
        if (handle == kInvalidDevice) continue;  // O_DIRECT on this file system
        unsigned char area[1040] = {};
        std::uint32_t returned = 0;
        DeviceCommand capacity;
        capacity.blockLength = 10;
        capacity.block[0] = 0x25;
        capacity.direction = CommandDirection::kFromDevice;
        capacity.data = area;
        capacity.dataBytes = 8;
        EXPECT_TRUE(platform->SendCommand(handle, capacity));
        // The same area held the answer to the command and now serves as the query's input, so it
        // is cleared first.
        std::memset(area, 0, sizeof area);
        EXPECT_TRUE(platform->DeviceControl(handle,
                                            kControlStorageQueryProperty, area,
                                            12, area, sizeof area, &returned));
        platform->CloseDevice(handle);
      }
    }
  }
  const std::string model = sysfs.sysfsRoot() + "/block/sda/device/model";
  // The model file is no executable. The call is made only for the open it causes, so its result
  // is ignored.
  bySysfs.FileVersionInfoSize(model.c_str());

  std::size_t deviceOpens = 0;
  for (const FakeSystemCalls::OpenCall& open : calls.opens()) {
    SCOPED_TRACE(open.path);
    EXPECT_EQ(open.flags & O_ACCMODE, O_RDONLY);
    EXPECT_NE(open.flags & O_CLOEXEC, 0);
    EXPECT_EQ(open.flags & (O_CREAT | O_TRUNC | O_APPEND), 0);
    // The size check keeps the index within the list. A surplus open of the device falls into the
    // other branch, where O_DIRECT is not allowed.
    const bool isDeviceOpen = open.path == device &&
                              deviceOpens < directAsked.size() &&
                              (open.flags & O_DIRECTORY) == 0;
    const bool direct = (open.flags & O_DIRECT) != 0;
    if (isDeviceOpen) {
      EXPECT_EQ(direct, directAsked[deviceOpens]) << "device open " << deviceOpens;
      ++deviceOpens;
    } else {
      EXPECT_FALSE(direct);
    }
  }
  // Two platforms, three accesses and four flag values make 24 device opens; this catches opens
  // that never happened.
  EXPECT_EQ(deviceOpens, directAsked.size());
}

}  // namespace
}  // namespace qv
