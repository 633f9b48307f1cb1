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

}  // namespace qv::cli
