// The drive model in real time: a read that reaches the emulator at a real
// instant is handed to the model at the matching virtual time, and the
// model's answer is turned back into the real instant the read completes.
//
// Virtual time runs at 10 MHz from the moment the disk is made, on
// CLOCK_MONOTONIC_RAW, so the spindle turns at the model's speed as the host
// measures it. Completions are kept on the virtual tick grid, so the
// rounding of one read never shifts the angle of the next.
//
// The model's host overhead (overheadUs and its jitter) is left out: here the
// host path is real, the system calls, the block layer, the loop device and
// FUSE, and costs what it costs on its own.
//
// Not thread-safe: the model has one set of heads, and reads reach it one at
// a time.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/sim/device_timing.h"
#include "platform/sim/drive_model.h"

namespace qv::emulator {

class TimedDisk {
 public:
  // `model` must pass CheckDriveModel.
  TimedDisk(const sim::DriveModel& model, std::int64_t startNanoseconds);

  std::uint64_t bytes() const { return bytes_; }

  // The real instant (CLOCK_MONOTONIC_RAW ns) at which a read of `bytes` at
  // `offset` that arrived at `arrivalNanoseconds` completes.
  std::int64_t Complete(std::int64_t arrivalNanoseconds, std::int64_t offset,
                        std::uint64_t bytes);

 private:
  std::unique_ptr<sim::DeviceTiming> timing_;
  std::uint64_t bytes_;
  std::int64_t start_;
  std::uint64_t reads_ = 0;
};

}  // namespace qv::emulator
