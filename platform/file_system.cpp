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
  // Hidden, and unique per process and attempt.
  return "." + name + "." + std::to_string(process) + "." +
         std::to_string(attempt) + ".tmp";
}

}  // namespace qv
