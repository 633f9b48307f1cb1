// Which block devices are the physical drives on Linux.
//
// Physical drive n is the n-th whole disk listed in <sysfs>/block, the names
// sorted in plain byte order (so "sda" < "sdaa" < "sdb" < "vda"). Left out
// are devices that are no disks of their own or no disks at all: loop*,
// ram*, zram*, dm-* (device-mapper volumes), sr* (optical drives), fd*
// (floppies), and entries the kernel marks hidden (NVMe multipath paths).
// Partitions never appear there. A "!" in a sysfs name stands for "/" in the
// device's path under /dev (cciss!c0d0 is /dev/cciss/c0d0).
//
// Left out as well are devices without a medium (a card reader with no
// card): a size of 0 in sysfs, or a removable device whose open fails with
// ENOMEDIUM. Such a device cannot be opened, and a drive that cannot be
// opened would end the drive list, hiding every disk after it.
//
// The table is read once; disks attached and media inserted later are not
// seen by it.
#pragma once

#include <string>
#include <vector>

#include "platform/linux/system_calls.h"

namespace qv {

struct LinuxDrive {
  std::string devicePath;  // "/dev/sda"
  // The disk's own directory in sysfs with links resolved, where the kernel
  // tells its bus and identity; empty when it could not be found.
  std::string sysfsPath;
};

// The drive table of the sysfs tree at `sysfsRoot` ("/sys"), with device
// paths under `devRoot` ("/dev"). The paths of the devices left out for want
// of a medium go to *withoutMedium, in the table's order.
std::vector<LinuxDrive> ListSysfsDrives(SystemCalls& calls,
                                        const std::string& sysfsRoot,
                                        const std::string& devRoot,
                                        std::vector<std::string>* withoutMedium);

// One drive per path, in the given order. The sysfs directory is found from
// the device number; for a partition it is its disk's.
std::vector<LinuxDrive> DrivesFromPaths(const std::vector<std::string>& paths,
                                        const std::string& sysfsRoot);

// True when `path` names a block device (symbolic links followed).
bool IsBlockDevice(const char* path);

}  // namespace qv
