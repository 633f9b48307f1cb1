#include "ui/main_dialog/dialog_command_line.h"

#include "ui/drive_source/drive_source.h"

namespace qv {

namespace {

constexpr const char* kUsage =
    "usage: quenvarix [--simulate NAME|FILE | --replay FILE]";

}  // namespace

bool ParseDialogCommandLine(const std::vector<std::string>& arguments,
                            DialogCommandLine* commandLine,
                            std::string* error) {
  if (arguments.empty()) return true;
  if (arguments.size() == 1 && arguments[0] == kShowCrashReportOption) {
    commandLine->showCrashReport = true;
    return true;
  }
  if (arguments.size() != 2) {
    *error = kUsage;
    return false;
  }
  const std::string& option = arguments[0];
  const std::string& value = arguments[1];
  if (option == "--simulate") {
    commandLine->drive = SimulatedDriveFrom(value, true, RealFileSystem(), nullptr, error);
  } else if (option == "--replay") {
    commandLine->drive = ReplayedDriveFrom(value, true, RealFileSystem(), nullptr, error);
  } else {
    *error = std::string("unknown option ") + option + "; " + kUsage;
    return false;
  }
  return commandLine->drive != nullptr;
}

}  // namespace qv
