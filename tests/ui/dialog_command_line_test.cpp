// The dialog programs' command line: the demonstration drive it puts into
// the drive list, and the one line it gives for bad input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "estimate/estimation_context.h"
#include "tests/support/platform_override.h"
#include "ui/main_dialog/dialog_command_line.h"

namespace qv {
namespace {

// Follows a preset from the argument list to the drive list: the parser fills commandLine.drive,
// the override installs it as the platform, and a fresh context enumerates through that platform.
TEST(DialogCommandLine, SimulateListsThePresetAsDriveZeroMarkedSimulated) {
  DialogCommandLine commandLine;
  std::string error;
  ASSERT_TRUE(ParseDialogCommandLine({"--simulate", "7200"}, &commandLine, &error))
      << error;
  // Has to be fatal, since the lines below dereference the pointer.
  ASSERT_NE(commandLine.drive, nullptr);
  EXPECT_TRUE(commandLine.drive->UserMayOpenDrives());
  // Declared after commandLine and so destroyed before it: the native platform is back in use by
  // the time the parsed drive goes.
  PlatformOverride platformOverride(*commandLine.drive);
  EstimationContext context;
  context.EnumerateDrives();
  ASSERT_EQ(context.m_driveCount, 1);
  EXPECT_EQ(context.m_driveNames[0], "QVSIM DT7200-500G SIM72D0004 (simulated)");
}

// A null drive means that no platform was asked for, so the caller has nothing to install; the
// viewer option is a plain flag beside it.
TEST(DialogCommandLine, NoArgumentsKeepTheMachinesDrivesAndTheViewerHasItsOption) {
  DialogCommandLine none;
  std::string error;
  EXPECT_TRUE(ParseDialogCommandLine({}, &none, &error));
  EXPECT_EQ(none.drive, nullptr);
  EXPECT_FALSE(none.showCrashReport);
  DialogCommandLine viewer;
  EXPECT_TRUE(ParseDialogCommandLine({"--show-crash-report"}, &viewer, &error));
  EXPECT_TRUE(viewer.showCrashReport);
}

// One rejected argument list. errorStart is only the beginning of the expected line, so the
// wording after it may change without breaking the case.
struct BadCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* errorStart;
};

class DialogCommandLineBadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(DialogCommandLineBadInput, GivesOneLineNamingTheProblem) {
  DialogCommandLine commandLine;
  std::string error;
  EXPECT_FALSE(ParseDialogCommandLine(GetParam().arguments, &commandLine, &error));
  // rfind with position 0 can match only at the very start: 0 means that the line begins with
  // errorStart, npos that it does not.
  EXPECT_EQ(error.rfind(GetParam().errorStart, 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

// The last argument turns each case's name into the test's suffix, so names must be unique and use
// characters that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogCommandLineBadInput,
    ::testing::Values(
        BadCase{"UnknownPreset", {"--simulate", "no-such-preset"},
                "'no-such-preset' is neither a preset"},
        BadCase{"MissingTrace", {"--replay", "/nonexistent/trace"},
                "--replay /nonexistent/trace: no such file"},
        BadCase{"UnknownOption", {"--drive", "1"}, "unknown option --drive"},
        BadCase{"MissingValue", {"--simulate"}, "usage: quenvarix"},
        BadCase{"TwoDrives", {"--simulate", "7200", "--replay", "x"},
                "usage: quenvarix"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
