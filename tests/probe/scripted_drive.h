// A simulated machine with one scripted drive for the probe tests: every
// read is fast, and from read 100 of each probe on, every `runLength`-th
// read is slow; the drive's read count starts again at every open, so each
// probe sees the same rhythm.
#pragma once

#include <cstdint>

#include "platform/forwarding_platform.h"
#include "platform/sim/simulated_platform.h"
#include "tests/support/platform_override.h"

namespace qv {

inline constexpr std::int64_t kFastTicks = 5000;   // 0.5 ms at 10 MHz
inline constexpr std::int64_t kSlowTicks = 15000;  // 1.5 ms

inline std::int64_t RegularRhythm(std::uint64_t index, int runLength) {
  return index >= 100 && (index - 99) % runLength == 0 ? kSlowTicks
                                                       : kFastTicks;
}

// Restarts the drive's read count whenever a probe opens it.
class RestartingReads : public ForwardingPlatform {
 public:
  explicit RestartingReads(sim::SimulatedPlatform& sim)
      : ForwardingPlatform(sim), sim_(sim) {}
  DeviceHandle OpenDevice(const char* path, std::uint32_t access,
                          std::uint32_t share, std::uint32_t flags) override {
    const DeviceHandle device =
        ForwardingPlatform::OpenDevice(path, access, share, flags);
    if (device != kInvalidDevice && (access & kAccessWrite) == 0) {
      sim_.ResetReadIndex(0);
    }
    return device;
  }

 private:
  sim::SimulatedPlatform& sim_;
};

struct ScriptedMachine {
  explicit ScriptedMachine(std::uint64_t sectors, int runLength = 20)
      : restarting(sim), override_(restarting) {
    sim.AddScriptedDrive(0, sectors, [runLength](std::uint64_t i, std::int64_t) {
      return RegularRhythm(i, runLength);
    });
    sim.SetRecording(true);
  }

  sim::SimulatedPlatform sim;
  RestartingReads restarting;

 private:
  PlatformOverride override_;
};

}  // namespace qv
