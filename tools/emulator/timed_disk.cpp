/*
 * Answers each read by moving its arrival onto the model's tick grid, asking the timing model how
 * long it takes, and adding the optional host delays to form the reply instant. That reply is
 * remembered, because the next read's arrival is judged against it, so calls must come in the
 * order of the reads.
 */
#include "tools/emulator/timed_disk.h"

#include <algorithm>
#include <cmath>

#include "platform/sim/disk_mechanics.h"

namespace qv::emulator {

namespace {

constexpr std::int64_t kNanosecondsPerTick =
    1000000000 / sim::kTicksPerSecond;
constexpr std::int64_t kSectorBytes = 512;

// The overheads are cleared in this private copy only; the constructor still reads the mean from
// the caller's model for the back-to-back rule.
std::unique_ptr<sim::DeviceTiming> TimingOf(sim::DriveModel model) {
  model.overheadUs = 0;
  model.overheadJitterUs = 0;
  if (sim::IsRotating(model)) return std::make_unique<sim::DiskMechanics>(model);
  return std::make_unique<sim::FlatLatency>(model);
}

sim::HarderDrive NoiseOf(const HostDelays& delays) {
  sim::HarderDrive noise;
  noise.completionJitterUs = delays.completionNoiseUs;
  noise.completionTailShare = delays.completionNoiseUs > 0 ? 0.01 : 0;
  noise.completionTailMinUs = delays.completionNoiseUs * 5;
  return noise;
}

}  // namespace

TimedDisk::TimedDisk(const sim::DriveModel& model,
                     std::int64_t startNanoseconds, const HostDelays& delays)
    : timing_(TimingOf(model)),
      noise_(NoiseOf(delays), model.seed),
      wakeDelay_(delays.wakeDelay),
      bytes_(sim::SectorCount(model) * kSectorBytes),
      start_(startNanoseconds),
      overhead_(static_cast<std::int64_t>(model.overheadUs * 1000)),
      lastReply_(startNanoseconds) {}

std::int64_t TimedDisk::Complete(std::int64_t arrivalNanoseconds,
                                 std::int64_t offset, std::uint64_t bytes) {
  // The sectors that the byte range touches, at least one.
  const std::uint64_t first = static_cast<std::uint64_t>(offset) / kSectorBytes;
  // Rounded up to the sector after the last byte: offset 1000 with 100 bytes gives first 1 and end
  // 3, so two sectors.
  const std::uint64_t end =
      (static_cast<std::uint64_t>(offset) + bytes + kSectorBytes - 1) /
      kSectorBytes;
  std::int64_t arrival = arrivalNanoseconds;
  if (reads_ > 0 && arrival - lastReply_ < kBackToBack) {
    // min can only move an arrival earlier. With the last reply at 5000000, an overhead of 30000
    // and an arrival at 5200000, the model sees 5030000.
    arrival = std::min(arrival, lastReply_ + overhead_);
  }
  sim::ReadRequest request;
  request.now = (arrival - start_) / kNanosecondsPerTick;
  request.offset = static_cast<std::int64_t>(first) * kSectorBytes;
  request.lba = first;
  request.sectors = static_cast<std::uint32_t>(end > first ? end - first : 1);
  request.index = reads_++;
  const std::int64_t ticks = timing_->ReadTicks(request);
  const std::int64_t seen = noise_.SeenTicks(request.now, ticks);
  const std::int64_t completion = start_ + (request.now + ticks) * kNanosecondsPerTick;
  // Noise and wake-up delay go into the reply, not into the completion. The wait is counted from
  // the real arrival, not from the one moved earlier.
  lastReply_ = start_ + (request.now + seen) * kNanosecondsPerTick +
               (wakeDelay_ ? std::llround(sim::WakeDelaySeconds(
                                 (completion - arrivalNanoseconds) * 1e-9) * 1e9)
                           : 0);
  return lastReply_;
}

}  // namespace qv::emulator
