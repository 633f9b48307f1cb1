// The dialog programs' command line. Without options the drive list holds
// the machine's drives; --simulate NAME|FILE or --replay FILE puts that
// drive there instead, as drive 0 with its description marked simulated,
// so that a user without a disk or without rights can watch a whole run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace qv {

struct DialogCommandLine {
  std::unique_ptr<Platform> drive;  // null: the machine's drives
  // Set for the process that shows a crash report, read from standard input.
  bool showCrashReport = false;
  // --help, --version and --presets: what to print instead of opening the
  // window.
  std::string printOnly;
};

// The option, the only argument, that the crash handler starts the program
// again with.
inline constexpr const char* kShowCrashReportOption = "--show-crash-report";

// `arguments` without the program's name. On bad input returns false with
// one line in *error that names the problem and the usage.
bool ParseDialogCommandLine(const std::vector<std::string>& arguments,
                            DialogCommandLine* commandLine,
                            std::string* error);

}  // namespace qv
