// The window program's command line as it reaches the user: --help,
// --version and --presets print and end with 0, without a box; bad input
// ends with 2, one line on standard error shown escaped as the command line
// shows it, and an error box with the line as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/framework_fake_window_system.h"
#include "ui/main_dialog/dialog_layouts.h"
#include "ui/main_dialog/main_app.h"
#include "platform/version.h"

namespace qv {
namespace {

using namespace ui;

class AppUnderTest : public CMainApp {
 public:
  using CMainApp::InitApplication;
};

struct Outcome {
  bool goesOn;
  int exitCode;
  std::string out;
  std::string err;
  std::vector<FakeWindowSystem::Box> boxes;
};

Outcome Start(std::vector<std::string> arguments) {
  FakeWindowSystem windows(ProgramDialogLayouts());
  WindowSystemOverride windowOverride(windows);
  windows.AnswerBoxes({IDOK});
  AppUnderTest app;
  app.m_arguments = std::move(arguments);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const bool goesOn = app.InitApplication();
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  return {goesOn, app.m_exitCode, out, err, windows.Boxes()};
}

TEST(MainApp, HelpVersionAndPresetsPrintAndEndWithZero) {
  const struct {
    const char* option;
    std::string starts;
  } cases[] = {
      {"--help", "usage: quenvarix "},
      {"-h", "usage: quenvarix "},
      {"--version", std::string("quenvarix ") + GetVersionString() + "\n"},
      {"--presets", "4200 "},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Start({c.option});
    EXPECT_FALSE(outcome.goesOn) << c.option;
    EXPECT_EQ(outcome.exitCode, 0) << c.option;
    EXPECT_EQ(outcome.out.rfind(c.starts, 0), 0u) << c.option << ": " << outcome.out;
    EXPECT_EQ(outcome.err, "") << c.option;
    EXPECT_TRUE(outcome.boxes.empty()) << c.option;
  }
  EXPECT_NE(Start({"--help"}).out.find("--presets"), std::string::npos);
}

TEST(MainApp, BadInputIsShownEscapedOnStandardErrorAndEndsWithTwo) {
  const Outcome outcome = Start({"--simulate", "\x1b]0;owned\x07"});
  EXPECT_FALSE(outcome.goesOn);
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_EQ(outcome.err.find('\x1b'), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.rfind("quenvarix: ", 0), 0u) << outcome.err;
  EXPECT_NE(outcome.err.find("\\x1b]0;owned\\x07"), std::string::npos) << outcome.err;
  ASSERT_EQ(outcome.boxes.size(), 1u);
  EXPECT_NE(outcome.boxes[0].text.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace qv
