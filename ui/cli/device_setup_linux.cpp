#include "platform/linux/drive_table.h"
#include "platform/linux/linux_platform.h"
#include "ui/cli/device_setup.h"

namespace qv::cli {

std::unique_ptr<Platform> PlatformForDevice(const std::string& path,
                                            std::string* error) {
  if (!IsBlockDevice(path.c_str())) {
    *error = path + " is not a block device";
    return nullptr;
  }
  return std::make_unique<LinuxPlatform>(std::vector<std::string>{path});
}

std::string LeftOutDevicesText() {
  std::string text;
  for (const std::string& path : NativeLinuxPlatform().DrivesWithoutMedium()) {
    text += "quenvarix-cli: " + path + " is left out of the list: no medium\n";
  }
  return text;
}

}  // namespace qv::cli
