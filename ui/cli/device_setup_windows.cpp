/*
 * Turns down each request for a drive by path with a pointer to --drive, and returns empty texts
 * and lists for the rest.
 */
#include "ui/cli/device_setup.h"

namespace qv::cli {

std::unique_ptr<Platform> PlatformForDevice(const std::string& path,
                                            FileSystem&, std::string* error) {
  *error = "--device " + path +
           ": devices are named by number here; use --drive N instead";
  return nullptr;
}

std::vector<std::string> PhysicalDrivePaths() { return {}; }

// Windows numbers the physical drives itself.
std::string LeftOutDevicesText() { return {}; }

}  // namespace qv::cli
