/*
 * Times single-block reads laid out at a fixed stride. ProbeStridedTimes opens the drive, works
 * out the offsets and turns counter ticks into milliseconds; the loop itself is in
 * TimeStridedReadsBefore, which TimeStridedReads calls with the largest possible stop. Each sample
 * ends one interval and starts the next, so the intervals add up to the whole time without gaps.
 */
#include "probe/strided_times.h"

#include <limits>

#include "drive/physical_drive.h"
#include "probe/probe_deadline.h"

namespace qv {

bool TimeStridedReads(DeviceHandle device, void* buffer, std::int64_t first,
                      std::int64_t stride, std::uint32_t blockBytes, int reads,
                      std::int64_t previous, std::int64_t* interval) {
  int timed = 0;
  return TimeStridedReadsBefore(device, buffer, first, stride, blockBytes, reads,
                                previous, std::numeric_limits<std::int64_t>::max(),
                                interval, &timed);
}

bool TimeStridedReadsBefore(DeviceHandle device, void* buffer, std::int64_t first,
                            std::int64_t stride, std::uint32_t blockBytes,
                            int reads, std::int64_t previous, std::int64_t stop,
                            std::int64_t* interval, int* timed) {
  Platform& os = Os();
  const ProbeDeadline deadline(previous, os.PerformanceFrequency());
  for (int i = 0; i < reads; ++i) {
    if (!ReadSectorAt(device, first + i * stride, buffer, blockBytes)) {
      *timed = i;
      return false;
    }
    const std::int64_t sample = os.PerformanceCounter();
    interval[i] = sample - previous;
    previous = sample;
    // The last interval predicts the next read: at sample 900 with stop 1000, an interval of 150
    // would end at 1050, so the loop ends here. Subtracting from stop avoids the overflow that
    // sample + interval could run into. After the last read there is nothing left to predict.
    if (deadline.Passed(sample, i + 1) ||
        (i + 1 < reads && interval[i] > stop - sample)) {
      *timed = i + 1;
      return false;
    }
  }
  *timed = reads;
  return true;
}

bool ProbeStridedTimes(const DriveFacts& drive, int step, int reads,
                       std::int64_t& position, bool outerZone, double* ms,
                       int* strideSectors) {
  // The upper limit on reads is also the size of the interval array below.
  if (reads < 1 || reads > kMostStridedReads || step == 0) return false;
  const DeviceHandle device = OpenDriveForReading(drive.drive);
  if (device == kInvalidDevice) return false;
  void* buffer = AllocateSectorBuffer();
  if (buffer == nullptr) {
    CloseDrive(device);
    return false;
  }

  const std::uint32_t blockBytes = drive.capacity.blockBytes;
  const bool descending = step < 0;
  const std::int64_t stride = WholeBlocks(
      static_cast<std::int64_t>(descending ? -step : step) * kSectorBytes, blockBytes);
  *strideSectors = static_cast<int>((descending ? -stride : stride) / kSectorBytes);
  const std::int64_t span = stride * reads;
  Platform& os = Os();
  std::int64_t interval[kMostStridedReads];
  // The position moves before the reads, so it stays moved when one fails. With 4 descending
  // reads, first is position + 3 strides and the last read lands on position.
  if (!outerZone) position -= span;
  // Descending reads cover the same span from its last stride down.
  const std::int64_t first = descending ? position + span - stride : position;
  const bool readFailed =
      !TimeStridedReads(device, buffer, first, descending ? -stride : stride,
                        blockBytes, reads, os.PerformanceCounter(), interval);
  if (outerZone) position += span;

  const double frequency = static_cast<double>(os.PerformanceFrequency());
  // After a failed read the rest of interval was never written, so ms is left untouched.
  if (!readFailed) {
    for (int i = 0; i < reads; ++i) {
      ms[i] = static_cast<double>(interval[i]) / frequency * 1000;
    }
  }
  ReleaseSectorBuffer(buffer);
  CloseDrive(device);
  return !readFailed;
}

}  // namespace qv
