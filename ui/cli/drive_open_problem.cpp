/*
 * Turns the error code of a failed open into one line for the user. A denied access is split by
 * whether the user holds the rights and is the one case that sets noPermission; other codes go
 * through a table of reasons, which ends in a line with the bare number.
 */
#include "ui/cli/drive_open_problem.h"

#include "platform/console.h"
#include "platform/platform.h"

namespace qv::cli {

namespace {

// ERROR_TOO_MANY_OPEN_FILES, ERROR_SHARING_VIOLATION, ERROR_NOT_READY.
constexpr std::uint32_t kErrorTooManyOpenFiles = 4;
constexpr std::uint32_t kErrorSharingViolation = 32;
constexpr std::uint32_t kErrorNotReady = 21;

std::string Reason(std::uint32_t error) {
  switch (error) {
    case kErrorFileNotFound:
      return "there is no such drive (or it was removed); --list shows the "
             "drives there are";
    case kErrorReadFault:
    case kErrorIoDevice:
      return "the drive reports an input/output error; check its cable and "
             "the system log";
    case kErrorNotReady:
      return "the drive is not ready (no medium?)";
    case kErrorSharingViolation:
      return "another program holds it; close that program and try again";
    case kErrorTooManyOpenFiles:
      return "the program has too many files open";
    case kErrorNotEnoughMemory:
      return "not enough memory";
    default:
      return "the system refuses it with error code " + std::to_string(error);
  }
}

}  // namespace

OpenProblem DescribeOpenProblem(const std::string& name, std::uint32_t error,
                                bool userMayOpen) {
  // Handled ahead of Reason, since its advice depends on userMayOpen and not on the code alone.
  // Both branches set the flag, so callers count a refusal in spite of the rights as denied too.
  if (error == kErrorAccessDenied) {
    if (!userMayOpen) {
      return {"no permission to open " + name + ": " + kNoPermissionAdvice, true};
    }
    return {name + " cannot be opened: " + kRefusedWithRightsAdvice, true};
  }
  return {name + " cannot be opened: " + Reason(error), false};
}

}  // namespace qv::cli
