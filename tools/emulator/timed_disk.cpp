#include "tools/emulator/timed_disk.h"

#include <algorithm>

#include "platform/sim/disk_mechanics.h"

namespace qv::emulator {

namespace {

constexpr std::int64_t kNanosecondsPerTick =
    1000000000 / sim::kTicksPerSecond;
constexpr std::int64_t kSectorBytes = 512;

std::unique_ptr<sim::DeviceTiming> TimingOf(sim::DriveModel model) {
  model.overheadUs = 0;
  model.overheadJitterUs = 0;
  if (sim::IsRotating(model)) return std::make_unique<sim::DiskMechanics>(model);
  return std::make_unique<sim::FlatLatency>(model);
}

}  // namespace

TimedDisk::TimedDisk(const sim::DriveModel& model,
                     std::int64_t startNanoseconds)
    : timing_(TimingOf(model)),
      bytes_(sim::SectorCount(model) * kSectorBytes),
      start_(startNanoseconds),
      overhead_(static_cast<std::int64_t>(model.overheadUs * 1000)),
      lastCompletion_(startNanoseconds) {}

std::int64_t TimedDisk::Complete(std::int64_t arrivalNanoseconds,
                                 std::int64_t offset, std::uint64_t bytes) {
  // The sectors that the byte range touches, at least one.
  const std::uint64_t first = static_cast<std::uint64_t>(offset) / kSectorBytes;
  const std::uint64_t end =
      (static_cast<std::uint64_t>(offset) + bytes + kSectorBytes - 1) /
      kSectorBytes;
  std::int64_t arrival = arrivalNanoseconds;
  if (reads_ > 0 && arrival - lastCompletion_ < kBackToBack) {
    arrival = std::min(arrival, lastCompletion_ + overhead_);
  }
  sim::ReadRequest request;
  request.now = (arrival - start_) / kNanosecondsPerTick;
  request.offset = static_cast<std::int64_t>(first) * kSectorBytes;
  request.lba = first;
  request.sectors = static_cast<std::uint32_t>(end > first ? end - first : 1);
  request.index = reads_++;
  const std::int64_t ticks = timing_->ReadTicks(request);
  lastCompletion_ = start_ + (request.now + ticks) * kNanosecondsPerTick;
  return lastCompletion_;
}

}  // namespace qv::emulator
