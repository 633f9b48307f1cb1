/*
 * Builds the drive table, either by listing the block directory of sysfs or from paths given by
 * the caller. Listing filters by name, then by the hidden flag, then by medium, so a device is
 * opened only after the cheaper tests let it through. Both ways pair a device path with a resolved
 * sysfs directory.
 */
#include "platform/linux/drive_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "platform/linux/sysfs.h"

namespace qv {

namespace {

bool IsExcludedName(std::string_view name) {
  static constexpr std::string_view kPrefixes[] = {"loop", "ram", "zram",
                                                   "dm-",  "sr",  "fd"};
  // A prefix match is enough: loop0 and loop12 both fall to "loop".
  for (std::string_view prefix : kPrefixes) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

std::string DevicePathOf(const std::string& devRoot, std::string name) {
  std::replace(name.begin(), name.end(), '!', '/');
  return devRoot + "/" + name;
}

bool HasMedium(SystemCalls& calls, const std::string& entry,
               const std::string& devicePath) {
  if (ReadSysfsText(calls, entry + "/size") == "0") return false;
  // Only a removable medium can be gone while the size still shows it; fixed
  // disks are not opened here. Without O_NONBLOCK, which would let the open
  // pass without a medium.
  if (ReadSysfsText(calls, entry + "/removable") != "1") return true;
  const int fd = calls.Open(devicePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    calls.Close(fd);
    return true;
  }
  // Any other failure (no right to open it) is the drive list's to meet.
  return errno != ENOMEDIUM;
}

}  // namespace

std::vector<LinuxDrive> ListSysfsDrives(SystemCalls& calls,
                                        const std::string& sysfsRoot,
                                        const std::string& devRoot,
                                        std::vector<std::string>* withoutMedium) {
  const std::string blockDir = sysfsRoot + "/block";
  std::vector<std::string> names = ListDirectory(calls, blockDir);
  // A drive's number is its position in the result, so the order must not depend on how the
  // directory happens to be listed.
  std::sort(names.begin(), names.end());
  std::vector<LinuxDrive> drives;
  for (const std::string& name : names) {
    if (IsExcludedName(name)) continue;
    const std::string entry = blockDir + "/" + name;
    if (ReadSysfsText(calls, entry + "/hidden") == "1") continue;
    std::string devicePath = DevicePathOf(devRoot, name);
    if (!HasMedium(calls, entry, devicePath)) {
      // withoutMedium must not be null; it is appended to, not cleared.
      withoutMedium->push_back(std::move(devicePath));
      continue;
    }
    drives.push_back({std::move(devicePath), ResolvePath(entry)});
  }
  return drives;
}

std::vector<LinuxDrive> DrivesFromPaths(const std::vector<std::string>& paths,
                                        const std::string& sysfsRoot) {
  std::vector<LinuxDrive> drives;
  for (const std::string& path : paths) {
    LinuxDrive drive{path, {}};
    struct stat st;
    // A path that cannot be examined or is no block device still gets an entry, with sysfsPath
    // empty, so the result matches the input one for one.
    if (::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
      const std::string entry = sysfsRoot + "/dev/block/" +
                                std::to_string(major(st.st_rdev)) + ":" +
                                std::to_string(minor(st.st_rdev));
      std::string dir = ResolvePath(entry);
      // A partition's directory lies inside its disk's, so cutting the last component leads from
      // .../sda/sda1 to .../sda.
      if (PathExists(dir + "/partition")) {
        dir = dir.substr(0, dir.find_last_of('/'));
      }
      if (PathExists(dir)) drive.sysfsPath = dir;
    }
    drives.push_back(std::move(drive));
  }
  return drives;
}

bool IsBlockDevice(const char* path) {
  struct stat st;
  return path != nullptr && ::stat(path, &st) == 0 && S_ISBLK(st.st_mode);
}

}  // namespace qv
