/*
 * Connects the command line to the Linux platform: a path the user gives gets a platform of its
 * own with that single drive, while the path list and the notes on left-out devices both read the
 * shared native platform.
 */
#include "platform/linux/drive_table.h"
#include "platform/linux/linux_platform.h"
#include "ui/cli/device_setup.h"

namespace qv::cli {

std::unique_ptr<Platform> PlatformForDevice(const std::string& path,
                                            FileSystem& files,
                                            std::string* error) {
  if (!IsBlockDevice(path.c_str())) {
    // The path is inspected only once it has failed the block device test, to choose the wording.
    // The last branch takes whatever else exists, such as a regular file.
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
  // The native platform's own table, so that the numbers agree.
  std::vector<std::string> paths;
  for (const LinuxDrive& drive : NativeLinuxPlatform().Drives()) {
    paths.push_back(drive.devicePath);
  }
  return paths;
}

std::string LeftOutDevicesText() {
  std::string text;
  for (const std::string& path : NativeLinuxPlatform().DrivesWithoutMedium()) {
    text += "quenvarix-cli: " + path + " is left out of the list: no medium\n";
  }
  return text;
}

}  // namespace qv::cli
