// Small readers for the kernel's sysfs tree. Files and directories are opened
// through the layer's system calls, read-only.
#pragma once

#include <string>
#include <vector>

#include "platform/linux/system_calls.h"

namespace qv {

// The text of an attribute file without its trailing newline; empty when the
// file is missing or cannot be read.
std::string ReadSysfsText(SystemCalls& calls, const std::string& path);

bool PathExists(const std::string& path);

// The names in a directory, "." and ".." left out, in no particular order;
// empty when the directory cannot be read.
std::vector<std::string> ListDirectory(SystemCalls& calls,
                                       const std::string& path);

// `path` with every symbolic link resolved, or `path` itself when it cannot
// be resolved.
std::string ResolvePath(const std::string& path);

}  // namespace qv
