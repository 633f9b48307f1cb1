/*
 * Matches the fixed device prefix without regard to case, then reads a decimal number that must
 * end the string; *drive is written only on success.
 */
#include "platform/drive_path.h"

#include <cctype>
#include <climits>

namespace qv {

bool ParsePhysicalDrivePath(const char* path, int* drive) {
  static const char kPrefix[] = "\\\\.\\PHYSICALDRIVE";
  if (path == nullptr) return false;
  const char* p = path;
  for (const char* k = kPrefix; *k != '\0'; ++k, ++p) {
    // A path shorter than the prefix fails here at its terminator, before p can run past it.
    if (std::toupper(static_cast<unsigned char>(*p)) != *k) return false;
  }
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  long long n = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    n = n * 10 + (*p - '0');
    if (n > INT_MAX) return false;
  }
  if (*p != '\0') return false;
  *drive = static_cast<int>(n);
  return true;
}

}  // namespace qv
