#include "probe/rate_probes.h"

#include <cmath>

#include "drive/physical_drive.h"
#include "platform/diagnostics.h"
#include "probe/probe_deadline.h"

namespace qv {

namespace {

constexpr int kRateReads = 4096;
constexpr int kUntimedReads = 10;
constexpr std::int64_t kRateStrideBytes = 40960;
constexpr double kRateLimit = 2000000000.0;
constexpr int kAccessReads = 500;
constexpr int kIgnoredAccessReads = 10;  // reads 0 to 10 are never timed
constexpr double kShortestAccessSeconds = 0.0001;
// The loops that time no single read look at the clock after every this
// many reads, for the probe's budget.
constexpr int kReadsPerBudgetCheck = 8;

bool BudgetCheckAfter(int read) {
  return read % kReadsPerBudgetCheck == kReadsPerBudgetCheck - 1;
}

// The drive handle and read buffer of one probe, released on every path;
// each read transfers one logical block.
class ProbeSession {
 public:
  explicit ProbeSession(const DriveFacts& drive)
      : drive_(drive), device_(OpenDriveForReading(drive.drive)) {
    if (device_ != kInvalidDevice) buffer_ = AllocateSectorBuffer();
  }
  ~ProbeSession() {
    if (buffer_ != nullptr) ReleaseSectorBuffer(buffer_);
    if (device_ != kInvalidDevice) CloseDrive(device_);
  }
  ProbeSession(const ProbeSession&) = delete;
  ProbeSession& operator=(const ProbeSession&) = delete;

  bool opened() const { return device_ != kInvalidDevice; }
  bool ready() const { return buffer_ != nullptr; }
  // The drive's size, where the probe needs it.
  const DriveCapacity& Capacity() const { return CapacityAt(drive_); }
  std::uint32_t BlockBytes() const { return drive_.capacity.blockBytes; }
  bool Read(std::int64_t offset) {
    return ReadSectorAt(device_, offset, buffer_, BlockBytes());
  }

 private:
  const DriveFacts& drive_;
  DeviceHandle device_;
  void* buffer_ = nullptr;
};

// Capacity as a signed sector count, so that a small or unknown disk gives
// offsets below zero, which the read refuses, instead of wrapping around.
std::int64_t SignedSectorCount(const DriveCapacity& capacity) {
  return static_cast<std::int64_t>(capacity.sectors);
}

}  // namespace

void WarmUpDrive(const DriveFacts& drive) {
  ProbeSession session(drive);
  if (!session.ready()) return;
  const DriveCapacity& capacity = session.Capacity();
  const std::int64_t start = AlignToBlock(
      static_cast<std::int64_t>(capacity.sectors / 2) * kSectorBytes,
      capacity.blockBytes);
  const std::int64_t stride = WholeBlocks(kRateStrideBytes, capacity.blockBytes);
  Platform& os = Os();
  const ProbeDeadline deadline(os.PerformanceCounter(), os.PerformanceFrequency());
  for (int i = 0; i < kRateReads; ++i) {
    if (!session.Read(start + i * stride)) break;
    if (BudgetCheckAfter(i) && deadline.Passed(os.PerformanceCounter(), i + 1)) break;
  }
}

int ProbeSustainedRate(const DriveFacts& drive, bool outerZone) {
  ProbeSession session(drive);
  if (!session.ready()) return 0;
  // The outer stretch starts at the start of the disk and needs only the
  // block length; the inner one ends at the end of the disk.
  std::int64_t stride = 0;
  std::int64_t base = 0;
  if (outerZone) {
    stride = WholeBlocks(kRateStrideBytes, session.BlockBytes());
  } else {
    const DriveCapacity& capacity = session.Capacity();
    stride = WholeBlocks(kRateStrideBytes, capacity.blockBytes);
    base = SignedSectorCount(capacity) * kSectorBytes - kRateReads * stride;
  }

  Platform& os = Os();
  std::int64_t start = os.PerformanceCounter();
  const ProbeDeadline deadline(start, os.PerformanceFrequency());
  bool readFailed = false;
  for (int i = 0; i < kRateReads; ++i) {
    if (i == kUntimedReads) start = os.PerformanceCounter();
    if (!session.Read(base + i * stride) ||
        (BudgetCheckAfter(i) && deadline.Passed(os.PerformanceCounter(), i + 1))) {
      readFailed = true;
      break;
    }
  }
  const std::int64_t end = os.PerformanceCounter();
  const double seconds = static_cast<double>(end - start) /
                         static_cast<double>(os.PerformanceFrequency());

  int rate = 0;
  if (seconds > 0) {
    const double distance = static_cast<double>(kRateReads - kUntimedReads) *
                            static_cast<double>(stride);
    const double rounded = std::floor(distance / seconds + 0.5);
    if (rounded <= kRateLimit) rate = static_cast<int>(rounded);
  }
  return readFailed ? 0 : rate;
}

double ProbeAccessTime(const DriveFacts& drive, int percent) {
  SeedRandom(0);
  ProbeSession session(drive);
  if (!session.opened()) {
    PrintDiagnostic("error =%d\n", static_cast<int>(Os().LastError()));
    return -1;
  }
  if (!session.ready()) return -1;

  const DriveCapacity& capacity = session.Capacity();
  const std::uint64_t range =
      capacity.sectors * static_cast<std::uint64_t>(percent) / 100;
  // No sectors to draw from (unknown or tiny capacity): nothing to time.
  if (range == 0) return -1;

  Platform& os = Os();
  const double frequency = static_cast<double>(os.PerformanceFrequency());
  std::int64_t previous = os.PerformanceCounter();
  const ProbeDeadline deadline(previous, os.PerformanceFrequency());
  double sum = 0;
  int count = 0;
  for (int i = 0; i < kAccessReads; ++i) {
    const std::uint64_t sector = RandomBelow(range);
    const std::int64_t offset = AlignToBlock(
        static_cast<std::int64_t>(sector * kSectorBytes), capacity.blockBytes);
    if (!session.Read(offset)) return -1;
    const std::int64_t sample = os.PerformanceCounter();
    if (deadline.Passed(sample, i + 1)) return -1;
    if (i > kIgnoredAccessReads) {
      const double seconds = static_cast<double>(sample - previous) / frequency;
      if (seconds > kShortestAccessSeconds) {
        sum += seconds;
        ++count;
      }
    }
    previous = sample;
  }
  return count > 0 ? sum / count : -1;
}

}  // namespace qv
