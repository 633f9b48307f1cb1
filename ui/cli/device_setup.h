// Measuring one block device named by its path, where the platform has such
// devices.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/platform.h"

namespace qv::cli {

// A platform whose drive 0 is the block device at `path`; null with a line
// naming the problem ("no such file", "is a directory", "is not a block
// device") when the path is no block device or the build has no such
// devices.
std::unique_ptr<Platform> PlatformForDevice(const std::string& path,
                                            FileSystem& files,
                                            std::string* error);

// The device path of each physical drive in the order of their numbers, as
// --device takes it ("/dev/sda"); empty where drives have no such paths.
std::vector<std::string> PhysicalDrivePaths();

// One line for standard error per device of the machine's own that the drive
// list leaves out (a card reader without a card); empty where none is.
std::string LeftOutDevicesText();

}  // namespace qv::cli
