/*
 * Turns the program's arguments into one outcome: nothing set, the crash report flag, a text to
 * print, or a drive that replaces the machine's. Options that stand alone are tried first, then
 * the pairs of option and value. Nothing is printed or shown here; the caller acts on the filled
 * structure or on the error line.
 */
#include "ui/main_dialog/dialog_command_line.h"

#include "ui/drive_source/drive_source.h"
#include "platform/version.h"

namespace qv {

namespace {

constexpr const char* kUsage =
    "usage: quenvarix [--simulate NAME|FILE | --replay FILE]";

// Does not list --show-crash-report, which the parser accepts as well.
constexpr const char* kHelp =
    "usage: quenvarix [--simulate NAME|FILE | --replay FILE]\n"
    "       quenvarix --presets | --help | --version\n"
    "Estimates the spindle speed of a hard disk from the timing of raw reads,\n"
    "in a window. It only ever reads from the disk.\n"
    "  --simulate X   put a simulated drive into the drive list: a preset name\n"
    "                 or a drive model file\n"
    "  --replay FILE  put a drive answered from a trace (quenvarix-cli --record)\n"
    "                 into the drive list\n"
    "  --presets      list the simulated drive presets\n"
    "  --help         print this help\n"
    "  --version      print the program's version\n";

}  // namespace

bool ParseDialogCommandLine(const std::vector<std::string>& arguments,
                            DialogCommandLine* commandLine,
                            std::string* error) {
  // Leaves the drive null, which stands for the machine's own drives.
  if (arguments.empty()) return true;
  if (arguments.size() == 1 && arguments[0] == kShowCrashReportOption) {
    commandLine->showCrashReport = true;
    return true;
  }
  if (arguments.size() == 1) {
    const std::string& option = arguments[0];
    if (option == "--help" || option == "-h") {
      commandLine->printOnly = kHelp;
      return true;
    }
    if (option == "--version") {
      commandLine->printOnly = std::string("quenvarix ") + GetVersionString() + "\n";
      return true;
    }
    if (option == "--presets") {
      commandLine->printOnly = PresetListText();
      return true;
    }
  }
  // A single argument that matched nothing above also ends here: "--simulate" without a value gets
  // the usage line, not "unknown option".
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
  // A null drive is how both calls above report failure; they were handed error for the reason.
  return commandLine->drive != nullptr;
}

}  // namespace qv
