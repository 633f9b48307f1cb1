// A sysfs tree and a /dev folder in a temporary directory. Each disk is
// block/<name>, a link to its place under devices/ as in the kernel's tree,
// and a plain file under dev/ that stands in for the device node.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "platform/linux/linux_platform.h"
#include "tests/platform/linux_temp_dir.h"

namespace qv {

class FakeSysfs {
 public:
  std::string sysfsRoot() const { return dir_.path() + "/sys"; }
  std::string devRoot() const { return dir_.path() + "/dev"; }
  bool ok() const { return dir_.ok(); }

  // `place` is the disk's parent under devices/, `attributes` maps paths
  // below the disk's directory to their contents.
  void AddDisk(const std::string& name, const std::string& place,
               const std::map<std::string, std::string>& attributes = {},
               const std::string& contents = std::string(4096, '\0')) {
    const std::string target = "sys/devices/" + place + "/" + name;
    std::filesystem::create_directories(dir_.path() + "/" + target);
    for (const auto& [file, text] : attributes) {
      dir_.Write(target + "/" + file, text);
    }
    std::filesystem::create_directories(sysfsRoot() + "/block");
    std::filesystem::create_directory_symlink(
        dir_.path() + "/" + target, sysfsRoot() + "/block/" + name);
    std::string devName = name;
    std::replace(devName.begin(), devName.end(), '!', '/');
    dir_.Write("dev/" + devName, contents);
  }

  // A file anywhere in the tree, relative to the sysfs root.
  void Write(const std::string& relative, const std::string& text) {
    dir_.Write("sys/" + relative, text);
  }

  LinuxPlatformOptions Options(SystemCalls* calls = nullptr) const {
    LinuxPlatformOptions options;
    options.sysfsRoot = sysfsRoot();
    options.devRoot = devRoot();
    options.calls = calls;
    return options;
  }

 private:
  TempDir dir_;
};

}  // namespace qv
