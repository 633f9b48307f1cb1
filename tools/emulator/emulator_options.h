// The emulator's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::emulator {

struct EmulatorOptions {
  std::string model;      // --model NAME|FILE: a preset or a model file
  std::string image;      // --image FILE: the disk's bytes; none: zeros
  std::optional<std::uint64_t> failFrom;  // --fail-from K
  std::optional<std::uint64_t> pauseAt;   // --pause-at K
  std::string tracePath;  // --trace FILE
  bool realtime = false;  // --realtime
  double completionNoiseUs = 0;  // --completion-noise US
  bool wakeDelay = false;        // --wake-delay
  std::string mountPoint;
  std::vector<std::string> fuseOptions;  // -o OPTIONS, passed on
  bool help = false;
};

// Fills *options from argv. On a usage error returns false with one line
// naming the problem in *error.
bool ParseEmulatorOptions(int argc, const char* const* argv,
                          EmulatorOptions* options, std::string* error);

extern const char kEmulatorUsage[];

}  // namespace qv::emulator
