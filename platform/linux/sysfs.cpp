/*
 * Turns sysfs entries into plain strings, with failure folded into the result instead of reported:
 * an unreadable attribute looks the same as an empty one. Only the opens, reads and explicit
 * closes pass through SystemCalls; stat, realpath and the directory stream use the C library
 * directly.
 */
#include "platform/linux/sysfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace qv {

namespace {

// Attributes are at most one page long.
constexpr size_t kAttributeBytes = 4096;

}  // namespace

std::string ReadSysfsText(SystemCalls& calls, const std::string& path) {
  const int fd = calls.Open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char text[kAttributeBytes];
  // A longer attribute is cut at 4096 bytes without any sign to the caller.
  const ssize_t n = ReadFully(calls, fd, text, sizeof text, 0);
  calls.Close(fd);
  if (n <= 0) return {};
  std::string result(text, static_cast<size_t>(n));
  // Just one newline goes: "512\n" becomes "512", while "a\n\n" keeps its first.
  if (!result.empty() && result.back() == '\n') result.pop_back();
  return result;
}

bool PathExists(const std::string& path) {
  // stat follows links, so a dangling symbolic link counts as absent.
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListDirectory(SystemCalls& calls,
                                       const std::string& path) {
  std::vector<std::string> names;
  const int fd = calls.Open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  // On success the stream owns fd; only a failed fdopendir leaves it to be closed here.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    calls.Close(fd);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 ||
        std::strcmp(entry->d_name, "..") == 0) {
      continue;
    }
    names.emplace_back(entry->d_name);
  }
  ::closedir(dir);  // closes fd as well
  return names;
}

std::string ResolvePath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

}  // namespace qv
