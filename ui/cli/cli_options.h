// The command line of quenvarix-cli.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::cli {

// One end of --range: a share of the disk in percent, or a byte offset.
struct RangeEnd {
  bool percent = false;
  double value = 0;
};

struct ProfileRangeText {
  bool given = false;
  RangeEnd from;
  RangeEnd to;
};

// The range in bytes on a disk of `diskBytes`, whole blocks; false with one
// line when it does not lie inside the disk or is empty.
bool ResolveRange(const ProfileRangeText& range, std::int64_t diskBytes,
                  std::int64_t* fromByte, std::int64_t* toByte,
                  std::string* error);

enum class DriveSource { kPhysical, kDevice, kSimulated, kReplay };

struct CliOptions {
  bool list = false;
  bool presets = false;
  bool help = false;
  bool version = false;
  bool quick = false;       // --quick: only the period analysis
  bool profile = false;     // --profile: the surface profile
  int points = 0;           // --points N, 0: as the budget allows
  ProfileRangeText range;   // --range FROM:TO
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
  std::string csvPath;      // --csv FILE
  std::string prometheusPath;  // --prometheus FILE
};

// Fills *options from argv. On a usage error returns false and puts one line
// naming the problem into *error.
bool ParseCliOptions(int argc, const char* const* argv, CliOptions* options,
                     std::string* error);

extern const char kCliUsage[];

}  // namespace qv::cli
