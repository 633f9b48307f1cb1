#include "platform/file_system.h"

namespace qv {

std::string InputKindProblem(PathKind kind) {
  switch (kind) {
    case PathKind::kRegular:
      return {};
    case PathKind::kDirectory:
      return "is a directory";
    case PathKind::kDevice:
      return "is a device, not a file";
    default:
      return "is not a regular file";
  }
}

std::string TemporaryName(const std::string& name, unsigned long process,
                          int attempt) {
  // Hidden, and unique per process and attempt. A long name is cut (never
  // inside a UTF-8 character) so that the whole stays within the 255 bytes
  // that file systems allow a name, as long as the target's own name does.
  const std::string suffix = "." + std::to_string(process) + "." +
                             std::to_string(attempt) + ".tmp";
  constexpr std::size_t kMaxNameBytes = 255;
  std::size_t keep = name.size();
  if (1 + keep + suffix.size() > kMaxNameBytes) {
    keep = kMaxNameBytes > 1 + suffix.size() ? kMaxNameBytes - 1 - suffix.size() : 0;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  }
  return "." + name.substr(0, keep) + suffix;
}

}  // namespace qv
