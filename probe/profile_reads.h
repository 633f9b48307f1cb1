// The reads of a surface profile, on one open drive: strided probes, and a
// read timed right after a one-block read that puts the heads in place.
#pragma once

#include <cstdint>
#include <vector>

#include "probe/strided_times.h"

namespace qv {

// The longest single read of the rate curve.
inline constexpr std::uint32_t kProfileReadBytes = 16777216;  // 16 MiB

// The unit that places and reads are aligned to: the block that the drive
// reads as a whole, its physical block.
std::uint32_t ProfileBlockBytes(int drive);

class ProfileDevice {
 public:
  explicit ProfileDevice(int drive);
  ~ProfileDevice();
  ProfileDevice(const ProfileDevice&) = delete;
  ProfileDevice& operator=(const ProfileDevice&) = delete;

  // False when the drive could not be opened or no buffer was to be had.
  bool ok() const { return buffer_ != nullptr; }
  std::uint32_t blockBytes() const { return blockBytes_; }
  std::int64_t Align(std::int64_t offset) const {
    return offset - offset % blockBytes_;
  }

  // `reads` (1..4096) one-block reads at first, first + stride, ... (bytes,
  // aligned); ms[i] the time of read i. False when a read fails, and before
  // a read that at the pace of the one before would end past `untilSeconds`
  // on the counter (Seconds()); *timed says how many were timed.
  bool Strided(std::int64_t first, std::int64_t stride, int reads,
               double untilSeconds, double* ms, int* timed);

  // Reads one block at `lead`, then `bytes` at `offset`, and returns the
  // time of the second read in milliseconds; negative when a read fails.
  double After(std::int64_t lead, std::int64_t offset, std::uint32_t bytes);

  // The counter in seconds, for the run's own clock.
  double Seconds() const;

 private:
  DeviceHandle device_;
  void* buffer_ = nullptr;
  std::uint32_t blockBytes_;
  double frequency_;
  std::vector<std::int64_t> interval_;
};

}  // namespace qv
