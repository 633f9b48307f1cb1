// The command line of quenvarix-cli.
#pragma once

#include <string>
#include <vector>

namespace qv::cli {

enum class DriveSource { kPhysical, kDevice, kSimulated, kReplay };

struct CliOptions {
  bool list = false;
  bool presets = false;
  bool help = false;
  bool version = false;
  bool quick = false;       // --quick: only the period analysis
  bool all = false;         // --all: every drive of the list in turn
  bool includeNonRotating = false;  // --include-non-rotating, with --all
  bool ataPassThrough = false;  // --ata-pass-through: also to USB bridges
  DriveSource source = DriveSource::kPhysical;
  int drive = 0;            // --drive N: the drive index, N - 1
  std::string device;       // --device PATH
  std::string simulation;   // --simulate NAME|FILE[,NAME|FILE...]
  std::vector<std::string> simulations;  // its names, one per drive
  std::string replayPath;   // --replay FILE
  std::string recordPath;   // --record FILE
  std::string jsonPath;     // --json FILE, "-" for standard output
  std::string plotPath;     // --plot FILE.svg
  std::string prometheusPath;  // --prometheus FILE
};

// Fills *options from argv. On a usage error returns false and puts one line
// naming the problem into *error.
bool ParseCliOptions(int argc, const char* const* argv, CliOptions* options,
                     std::string* error);

extern const char kCliUsage[];

}  // namespace qv::cli
