/*
 * Times one run of strided reads and hands the times to AnalyseRuns for the spindle speed. The
 * five figures start at -1 and are overwritten only as far as the analysis gets, so an early exit
 * leaves them marked as missing. The caller's position carries over from call to call, which makes
 * successive probes of a zone cover adjoining spans.
 */
#include "probe/rotation_probe.h"

#include "drive/physical_drive.h"
#include "probe/run_lengths.h"
#include "probe/strided_times.h"

namespace qv {

double ProbeRotation(const DriveFacts& drive, int step, double& acc,
                     std::int64_t& position, double& avgBurst,
                     double& avgSustained, double& maxBurst,
                     double& maxSustained, bool outerZone,
                     KeptReadTimes* kept) {
  if (kept != nullptr) kept->kept = false;
  acc = -1;
  avgBurst = -1;
  avgSustained = -1;
  maxBurst = -1;
  maxSustained = -1;

  const DeviceHandle device = OpenDriveForReading(drive.drive);
  if (device == kInvalidDevice) return -1;
  void* buffer = AllocateSectorBuffer();
  if (buffer == nullptr) {
    CloseDrive(device);
    return -1;
  }

  // The stride is a whole number of the drive's blocks: each read is one
  // block, and the next one starts where a block starts.
  const std::uint32_t blockBytes = drive.capacity.blockBytes;
  // With 4096-byte blocks a step of 90 sectors, 46,080 bytes, becomes 11 blocks or 45,056 bytes;
  // the span and the analysis must use this stride, not `step`.
  const std::int64_t stride = WholeBlocks(
      static_cast<std::int64_t>(step) * kSectorBytes, blockBytes);
  const std::int64_t span = stride * kRotationReads;
  Platform& os = Os();
  std::int64_t interval[kRotationReads];
  std::int64_t previous = os.PerformanceCounter();
  // A failed read leaves the position moved by a span all the same; a failed open or allocation
  // returns before it moves.
  if (!outerZone) position -= span;

  const bool readFailed =
      !TimeStridedReads(device, buffer, position, stride, blockBytes,
                        kRotationReads, previous, interval);

  if (outerZone) position += span;
  const double frequency = static_cast<double>(os.PerformanceFrequency());

  double rpm = -1;
  if (!readFailed) {
    ReadTimes times;
    for (int i = 0; i < kRotationReads; ++i) {
      times.ms[i] = static_cast<double>(interval[i]) / frequency * 1000;
    }
    if (kept != nullptr) {
      kept->times = times;
      kept->strideSectors = static_cast<int>(stride / kSectorBytes);
      kept->kept = true;
    }
    RotationFigures figures;
    if (AnalyseRuns(times, stride, figures)) {
      // Handed out even when no run was accepted; the other figures and the speed then stay -1.
      acc = figures.acc;
      if (figures.accepted > 0) {
        avgBurst = figures.avgBurst;
        avgSustained = figures.avgSustained;
        maxBurst = figures.maxBurst;
        maxSustained = figures.maxSustained;
        rpm = figures.rpm;
      }
    }
  }

  ReleaseSectorBuffer(buffer);
  CloseDrive(device);
  return rpm;
}

}  // namespace qv
