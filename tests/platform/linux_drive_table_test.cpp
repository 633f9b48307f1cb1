/*
 * Checks how the Linux platform finds disks in sysfs, numbers them and describes them. Each test
 * builds a fake sysfs and device directory, or points at none, and constructs a platform on it.
 * The sorted drive table then decides which disk a PhysicalDrive number opens. Where needed,
 * replaced system calls refuse an open or every ioctl, so that what is reported can come only from
 * sysfs. The bus type is tested separately, as a function of the path text alone.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "estimate/estimation_context.h"
#include "platform/linux/device_identity.h"
#include "platform/linux/linux_platform.h"
#include "platform/storage_descriptor.h"
#include "tests/platform/linux_fake_sysfs.h"
#include "tests/platform/linux_fake_system_calls.h"
#include "tests/support/platform_override.h"

namespace qv {
namespace {

constexpr char kPci[] = "pci0000:00/0000:00:1f.2";

// Cuts the root and the slash after it, so "<root>/sda" becomes "sda". Every path must lie under
// the given root.
std::vector<std::string> DevicePaths(const LinuxPlatform& platform,
                                     const std::string& devRoot) {
  std::vector<std::string> paths;
  for (const LinuxDrive& drive : platform.Drives()) {
    paths.push_back(drive.devicePath.substr(devRoot.size() + 1));
  }
  return paths;
}

TEST(LinuxDriveTable, WholeDisksSortedByNameWithoutVirtualAndRemovableKinds) {
  FakeSysfs sysfs;
  ASSERT_TRUE(sysfs.ok());
  // The order here is deliberately not the sorted one. The exclamation mark in "cciss!c0d0" is how
  // sysfs writes a slash, and the expected device path has the slash back.
  for (const char* name : {"sdb", "sda", "vda", "nvme0n1", "sdaa", "mmcblk0",
                           "cciss!c0d0", "loop0", "ram0", "zram0", "dm-0",
                           "sr0", "fd0"}) {
    sysfs.AddDisk(name, kPci);
  }
  // Lying under "virtual" does not rule a disk out: this array stays in the table, while the NVMe
  // path device below is dropped although its name looks like a disk's.
  sysfs.AddDisk("md127", "virtual/block");
  sysfs.AddDisk("nvme0c0n1", "virtual/nvme-subsystem/nvme-subsys0",
                {{"hidden", "1\n"}});

  LinuxPlatform platform(sysfs.Options());
  // The names sort as plain strings, so "sdaa" comes before "sdb". The position in this list is
  // the drive number.
  EXPECT_EQ(DevicePaths(platform, sysfs.devRoot()),
            (std::vector<std::string>{"cciss/c0d0", "md127", "mmcblk0",
                                      "nvme0n1", "sda", "sdaa", "sdb",
                                      "vda"}));
  // Index 4 is "sda". The stored path is the place in the device tree, the kind of path the bus
  // type is read from.
  EXPECT_EQ(platform.Drives()[4].sysfsPath,
            sysfs.sysfsRoot() + "/devices/" + kPci + "/sda");
}

// A card reader without a card, empty in sysfs or refusing the open, must
// not end the drive list: the disks after it keep the next numbers.
TEST(LinuxDriveTable, DevicesWithoutMediumAreLeftOutAndLaterDisksFollow) {
  FakeSysfs sysfs;
  ASSERT_TRUE(sysfs.ok());
  sysfs.AddDisk("sda", kPci, {{"size", "1953525168\n"},
                              {"device/model", "QV FIRST\n"}});
  // This reader is known to be empty from its size of 0. The next one reports a size and is found
  // empty only when its open fails with ENOMEDIUM.
  sysfs.AddDisk("sdb", kPci, {{"removable", "1\n"}, {"size", "0\n"}});
  sysfs.AddDisk("sdc", kPci, {{"removable", "1\n"}, {"size", "62333952\n"}});
  sysfs.AddDisk("sdd", kPci, {{"device/model", "QV LATER\n"}});
  const std::string refusing = sysfs.devRoot() + "/sdc";
  FakeSystemCalls calls;
  calls.open = [&refusing](const char* path, int flags) {
    if (path == refusing) {
      errno = ENOMEDIUM;
      return -1;
    }
    return RealSystemCalls().Open(path, flags);
  };
  // With every ioctl refused, the drive names checked at the end must come from the model files in
  // sysfs.
  calls.ioctl = [](int, unsigned long, void*) {
    errno = ENOTTY;
    return -1;
  };
  LinuxPlatform platform(sysfs.Options(&calls));
  EXPECT_EQ(DevicePaths(platform, sysfs.devRoot()),
            (std::vector<std::string>{"sda", "sdd"}));
  EXPECT_EQ(platform.DrivesWithoutMedium(),
            (std::vector<std::string>{sysfs.devRoot() + "/sdb", refusing}));
  // Only the removable device with a size was opened to look.
  std::vector<std::string> deviceOpens;
  // Other opens may be logged too, so the list is narrowed to the device directory. It is taken
  // before the context enumerates the drives, so it shows only what building the table opened.
  for (const FakeSystemCalls::OpenCall& open : calls.opens()) {
    if (open.path.starts_with(sysfs.devRoot())) deviceOpens.push_back(open.path);
  }
  EXPECT_EQ(deviceOpens, std::vector<std::string>{refusing});

  PlatformOverride use(platform);
  EstimationContext context;
  context.EnumerateDrives();
  // The two readers use up no numbers: "sdd" becomes drive 1 directly after "sda".
  ASSERT_EQ(context.m_driveCount, 2);
  EXPECT_EQ(context.m_driveNames[0], "QV FIRST");
  EXPECT_EQ(context.m_driveNames[1], "QV LATER");
}

TEST(LinuxDriveTable, DriveNumbersBeyondTheTableAndOtherNamesAreNotFound) {
  FakeSysfs sysfs;
  ASSERT_TRUE(sysfs.ok());
  sysfs.AddDisk("sda", kPci);
  LinuxPlatform platform(sysfs.Options());

  // The mixed case works as well as the capitals used elsewhere, so the name is matched without
  // regard to case.
  const DeviceHandle first =
      platform.OpenDevice("\\\\.\\PhysicalDrive0", kAccessRead, 0, 0);
  EXPECT_NE(first, kInvalidDevice);
  EXPECT_TRUE(platform.CloseDevice(first));
  // With one disk only number 0 exists. A name without a number fails, and so does the device's
  // own path, even though that disk is in the table.
  for (const char* path : {"\\\\.\\PHYSICALDRIVE1", "\\\\.\\PHYSICALDRIVE",
                           "/dev/sda", "sda", ""}) {
    EXPECT_EQ(platform.OpenDevice(path, kAccessRead, 0, 0), kInvalidDevice)
        << path;
    EXPECT_EQ(platform.LastError(), kErrorFileNotFound) << path;
  }
}

TEST(LinuxDriveTable, MissingSysfsGivesAnEmptyTable) {
  LinuxPlatformOptions options;
  options.sysfsRoot = "/nonexistent/sys";
  LinuxPlatform platform(options);
  EXPECT_TRUE(platform.Drives().empty());
}

// A path can carry several marks, and the more specific one must win. The USB, FireWire and SATA
// paths also contain SCSI host and target parts, yet only the path with no such mark counts as
// SCSI. An NVMe disk is recognised under "virtual" too, while a loop device there stays unknown.
TEST(LinuxBusType, FromThePlaceInTheDeviceTree) {
  const struct {
    const char* path;
    std::uint32_t bus;
  } cases[] = {
      {"/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/"
       "target6:0:0/6:0:0:0/block/sdb",
       kBusTypeUsb},
      {"/sys/devices/pci0000:00/0000:00:1e.0/0000:05:02.0/fw1/fw1.0/host8/"
       "target8:0:0/8:0:0:0/block/sdc",
       kBusType1394},
      {"/sys/devices/virtual/block/md127", kBusTypeRaid},
      {"/sys/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1",
       kBusTypeNvme},
      {"/sys/devices/virtual/nvme-subsystem/nvme-subsys0/nvme0n1",
       kBusTypeNvme},
      {"/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/"
       "block/sda",
       kBusTypeSata},
      {"/sys/devices/pci0000:00/0000:00:03.0/0000:02:00.0/host2/port-2:0/"
       "end_device-2:0/target2:0:0/2:0:0:0/block/sdd",
       kBusTypeScsi},
      {"/sys/devices/pci0000:00/0000:00:02.0/virtio1/block/vda",
       kBusTypeUnknown},
      {"/sys/devices/virtual/block/loop0", kBusTypeUnknown},
      {"", kBusTypeUnknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BusTypeFromSysfsPath(c.path), c.bus) << c.path;
  }
}

std::string DescriptorText(const unsigned char* descriptor,
                           std::uint32_t field) {
  // The field holds the string's distance from the start of the descriptor, and 0 means there is
  // none. It is copied out because the byte array promises no alignment for a 32-bit read.
  std::uint32_t offset;
  std::memcpy(&offset, descriptor + field, 4);
  return offset == 0 ? "<none>"
                     : std::string(reinterpret_cast<const char*>(descriptor) +
                                   offset);
}

// Disks that answer no SCSI describe themselves by what sysfs shows.
TEST(LinuxStorageQuery, DisksWithoutScsiAreDescribedFromSysfs) {
  FakeSysfs sysfs;
  ASSERT_TRUE(sysfs.ok());
  // This disk has both a serial and a wwid, and the serial must win. The last disk has only a
  // wwid, which then serves as its serial.
  sysfs.AddDisk("nvme0n1", "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0",
                {{"device/model", "QV NVMe 2TB                             \n"},
                 {"device/serial", "  S5P2NG0R123456 \n"},
                 {"device/firmware_rev", "2B2QEXM7\n"},
                 {"wwid", "eui.0025388b71b0a1d2\n"}});
  sysfs.AddDisk("vda", "pci0000:00/0000:00:02.0/virtio1",
                {{"device/vendor", "0x1af4\n"}, {"serial", "qv-disk-7\n"}});
  sysfs.AddDisk("xvda", "vbd-51712", {{"wwid", "qv-wwid\n"}});
  FakeSystemCalls calls;
  calls.ioctl = [](int, unsigned long, void*) {
    errno = ENOTTY;
    return -1;
  };
  LinuxPlatform platform(sysfs.Options(&calls));

  // Drive numbers follow the sorted names: nvme0n1, vda, xvda. Padding spaces survive and the line
  // end is removed. The PCI vendor number of the second disk is not reported as a vendor.
  const struct {
    int drive;
    const char* vendor;
    const char* product;
    const char* serial;
    std::uint32_t bus;
  } cases[] = {
      {0, "<none>", "QV NVMe 2TB                             ",
       "  S5P2NG0R123456 ", kBusTypeNvme},
      {1, "<none>", "<none>", "qv-disk-7", kBusTypeUnknown},
      {2, "<none>", "<none>", "qv-wwid", kBusTypeUnknown},
  };
  for (const auto& c : cases) {
    const std::string path =
        "\\\\.\\PhysicalDrive" + std::to_string(c.drive);
    const DeviceHandle device =
        platform.OpenDevice(path.c_str(), kAccessRead, 0, 0);
    ASSERT_NE(device, kInvalidDevice) << path;
    // Zeros in the property and query type fields ask for the standard device descriptor.
    unsigned char query[12] = {};
    unsigned char descriptor[1040] = {};
    std::uint32_t returned = 0;
    ASSERT_TRUE(platform.DeviceControl(device, kControlStorageQueryProperty,
                                       query, sizeof query, descriptor,
                                       sizeof descriptor, &returned));
    EXPECT_EQ(DescriptorText(descriptor, kDescriptorVendorOffset), c.vendor);
    EXPECT_EQ(DescriptorText(descriptor, kDescriptorProductOffset), c.product);
    EXPECT_EQ(DescriptorText(descriptor, kDescriptorSerialOffset), c.serial);
    std::uint32_t bus;
    std::memcpy(&bus, descriptor + kDescriptorBusTypeOffset, 4);
    EXPECT_EQ(bus, c.bus) << path;
    // The returned size must go beyond the fixed header, because each of these disks has at least
    // a serial stored after it.
    EXPECT_GT(returned, kDescriptorHeaderBytes);
    platform.CloseDevice(device);
  }
}

}  // namespace
}  // namespace qv
