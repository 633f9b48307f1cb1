// The line for a drive that does not open: named by its path, the reason in
// words, and advice that fits the user (no "get the rights" to one who has
// them).
#include "ui/cli/drive_open_problem.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/platform.h"

namespace qv::cli {
namespace {

TEST(DriveOpenProblem, SaysWhatIsWrongAndWhatToDo) {
  const struct {
    std::uint32_t error;
    bool userMayOpen;
    const char* says;
    bool noPermission;
  } cases[] = {
      {kErrorAccessDenied, false, kNoPermissionAdvice, true},
      {kErrorAccessDenied, true, kRefusedWithRightsAdvice, true},
      {kErrorFileNotFound, true, "there is no such drive", false},
      {kErrorReadFault, true, "input/output error", false},
      {kErrorIoDevice, true, "input/output error", false},
      {kErrorInvalidParameter, true, "error code 87", false},
  };
  for (const auto& c : cases) {
    const OpenProblem problem = DescribeOpenProblem("/dev/vda", c.error, c.userMayOpen);
    EXPECT_NE(problem.line.find("/dev/vda"), std::string::npos) << problem.line;
    EXPECT_NE(problem.line.find(c.says), std::string::npos) << problem.line;
    EXPECT_EQ(problem.noPermission, c.noPermission) << problem.line;
    EXPECT_EQ(problem.line.find("(error "), std::string::npos) << problem.line;
    if (c.userMayOpen) {
      EXPECT_EQ(problem.line.find(kNoPermissionAdvice), std::string::npos)
          << problem.line;
    }
  }
}

}  // namespace
}  // namespace qv::cli
