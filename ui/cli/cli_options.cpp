#include "ui/cli/cli_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qv::cli {

const char kCliUsage[] =
    "usage: quenvarix-cli [--list] [--presets]\n"
    "                     [--drive N | --device PATH | --simulate NAME|FILE |\n"
    "                      --replay FILE] [--record FILE] [--json FILE|-]\n"
    "                     [--quick]\n"
    "Estimates the spindle speed of a hard disk from the timing of raw reads.\n"
    "It only ever reads from the disk.\n"
    "  --list            list the drives, numbered as the dialog numbers them\n"
    "  --presets         list the simulated drive presets\n"
    "  --drive N         measure physical drive N (default 0)\n"
    "  --device PATH     measure the block device at PATH (Linux)\n"
    "  --simulate X      measure a simulated drive: a preset name or a model file\n"
    "  --record FILE     write every read of the run to a trace file\n"
    "  --replay FILE     run again with every read answered from a trace\n"
    "  --json FILE       also write the result as JSON (- for standard output)\n"
    "  --quick           a short run: the revolution period and the drive's own\n"
    "                    rate only, in seconds rather than minutes\n"
    "Exit status: 0 report written, 1 run failed, 2 usage or input error,\n"
    "3 no permission to open physical drives.\n";

namespace {

bool ParseDriveNumber(const char* text, int* drive) {
  if (*text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value > 99) return false;
  *drive = static_cast<int>(value);
  return true;
}

}  // namespace

bool ParseCliOptions(int argc, const char* const* argv, CliOptions* options,
                     std::string* error) {
  int sources = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&](const char** out) {
      if (i + 1 >= argc) {
        *error = "option " + arg + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (arg == "--list") {
      options->list = true;
    } else if (arg == "--presets") {
      options->presets = true;
    } else if (arg == "--quick") {
      options->quick = true;
    } else if (arg == "--help" || arg == "-h") {
      options->help = true;
    } else if (arg == "--drive") {
      if (!value(&v)) return false;
      if (!ParseDriveNumber(v, &options->drive)) {
        *error = std::string("--drive takes a drive number from 0 to 99, not '") +
                 v + "'";
        return false;
      }
      options->source = DriveSource::kPhysical;
      ++sources;
    } else if (arg == "--device") {
      if (!value(&v)) return false;
      options->device = v;
      options->source = DriveSource::kDevice;
      ++sources;
    } else if (arg == "--simulate") {
      if (!value(&v)) return false;
      options->simulation = v;
      options->source = DriveSource::kSimulated;
      ++sources;
    } else if (arg == "--replay") {
      if (!value(&v)) return false;
      options->replayPath = v;
      options->source = DriveSource::kReplay;
      ++sources;
    } else if (arg == "--record") {
      if (!value(&v)) return false;
      options->recordPath = v;
    } else if (arg == "--json") {
      if (!value(&v)) return false;
      options->jsonPath = v;
    } else {
      *error = "unknown option '" + arg + "'";
      return false;
    }
  }
  if (sources > 1) {
    *error = "give only one of --drive, --device, --simulate and --replay";
    return false;
  }
  if (!options->recordPath.empty() && options->source == DriveSource::kReplay) {
    *error = "--record and --replay cannot be combined";
    return false;
  }
  return true;
}

}  // namespace qv::cli
