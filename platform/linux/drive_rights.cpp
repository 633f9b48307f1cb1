// Who may read the block devices: root, and the members of the group that
// owns them ("disk" on Debian), which udev gives read and write rights.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/linux/linux_platform.h"

namespace qv {

namespace {

bool InGroup(gid_t group) {
  if (getegid() == group) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = getgroups(count, groups.data());
  for (int i = 0; i < got; ++i) {
    if (groups[static_cast<std::size_t>(i)] == group) return true;
  }
  return false;
}

// Read permission on `path` through its owning group.
bool GroupMayRead(const char* path) {
  struct stat status {};
  if (stat(path, &status) != 0) return false;
  return (status.st_mode & S_IRGRP) != 0 && InGroup(status.st_gid);
}

}  // namespace

bool LinuxPlatform::UserMayOpenDrives() {
  if (geteuid() == 0) return true;
  if (drives_.empty()) {
    const group* disk = getgrnam("disk");
    return disk != nullptr && InGroup(disk->gr_gid);
  }
  for (const LinuxDrive& drive : drives_) {
    if (!GroupMayRead(drive.devicePath.c_str())) return false;
  }
  return true;
}

}  // namespace qv
