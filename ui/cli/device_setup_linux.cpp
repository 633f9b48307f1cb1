#include "platform/linux/drive_table.h"
#include "platform/linux/linux_platform.h"
#include "ui/cli/device_setup.h"

namespace qv::cli {

std::unique_ptr<Platform> PlatformForDevice(const std::string& path,
                                            FileSystem& files,
                                            std::string* error) {
  if (!IsBlockDevice(path.c_str())) {
    const PathFacts facts = files.Inspect(path);
    *error = "--device " + path + ": " +
             (facts.kind == PathKind::kMissing      ? "no such file"
              : facts.kind == PathKind::kUnreachable ? facts.problem
              : facts.kind == PathKind::kDirectory   ? "is a directory"
                                                     : "is not a block device");
    return nullptr;
  }
  return std::make_unique<LinuxPlatform>(std::vector<std::string>{path});
}

std::vector<std::string> PhysicalDrivePaths() {
  // The same table as the native platform's: the disks under /sys/block.
  const LinuxPlatformOptions where;
  std::vector<std::string> paths;
  for (const LinuxDrive& drive :
       ListSysfsDrives(RealSystemCalls(), where.sysfsRoot, where.devRoot)) {
    paths.push_back(drive.devicePath);
  }
  return paths;
}

}  // namespace qv::cli
