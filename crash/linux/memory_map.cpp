#include "crash/linux/memory_map.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qv {

namespace {

// One line of /proc/self/maps: "start-end perms offset dev inode path".
class MapsLine {
 public:
  // Takes the next character; true once a whole line has been read.
  bool Take(char c) {
    if (c == '\n') return true;
    switch (field_) {
      case Field::kStart:
        if (c == '-') {
          field_ = Field::kEnd;
        } else {
          AddDigit(&start_, c);
        }
        break;
      case Field::kEnd:
        if (c == ' ') {
          field_ = Field::kPermissions;
        } else {
          AddDigit(&end_, c);
        }
        break;
      case Field::kPermissions:
        if (c == ' ') {
          field_ = Field::kRest;
        } else if (permissionCount_ < 2) {
          permissions_[permissionCount_++] = c;
        }
        break;
      case Field::kRest:
        break;
    }
    return false;
  }

  bool IsWritableEndingAbove(std::uintptr_t address) const {
    return valid_ && field_ == Field::kRest && permissionCount_ == 2 &&
           permissions_[0] == 'r' && permissions_[1] == 'w' &&
           start_ < end_ && end_ > address;
  }
  MemoryArea Area() const { return {start_, end_}; }

 private:
  enum class Field { kStart, kEnd, kPermissions, kRest };

  void AddDigit(std::uintptr_t* value, char c) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      valid_ = false;
      return;
    }
    *value = *value * 16 + static_cast<std::uintptr_t>(digit);
  }

  Field field_ = Field::kStart;
  std::uintptr_t start_ = 0;
  std::uintptr_t end_ = 0;
  char permissions_[2] = {};
  int permissionCount_ = 0;
  bool valid_ = true;
};

}  // namespace

bool FindWritableAreaAbove(std::uintptr_t address, MemoryArea* area) {
  const int file = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  bool found = false;
  MapsLine line;
  char chunk[512];
  while (!found) {
    const ssize_t got = read(file, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got && !found; ++i) {
      if (!line.Take(chunk[i])) continue;
      // The kernel lists mappings in ascending order, so the first match is
      // the one holding the address or the nearest above it.
      if (line.IsWritableEndingAbove(address)) {
        *area = line.Area();
        found = true;
      }
      line = MapsLine();
    }
  }
  close(file);
  return found;
}

}  // namespace qv
