#include "probe/strided_times.h"

#include "drive/physical_drive.h"

namespace qv {

bool ProbeStridedTimes(int drive, int step, int reads, std::int64_t& position,
                       bool outerZone, double* ms, int* strideSectors) {
  if (reads < 1 || reads > kMostStridedReads) return false;
  const DeviceHandle device = OpenDriveForReading(drive);
  if (device == kInvalidDevice) return false;
  void* buffer = AllocateSectorBuffer();
  if (buffer == nullptr) {
    CloseDrive(device);
    return false;
  }

  const std::uint32_t blockBytes = GetDriveCapacity(drive).blockBytes;
  const std::int64_t stride = WholeBlocks(
      static_cast<std::int64_t>(step) * kSectorBytes, blockBytes);
  *strideSectors = static_cast<int>(stride / kSectorBytes);
  const std::int64_t span = stride * reads;
  Platform& os = Os();
  std::int64_t interval[kMostStridedReads];
  if (!outerZone) position -= span;
  std::int64_t previous = os.PerformanceCounter();
  bool readFailed = false;
  for (int i = 0; i < reads; ++i) {
    if (!ReadSectorAt(device, position + i * stride, buffer, blockBytes)) {
      readFailed = true;
      break;
    }
    const std::int64_t sample = os.PerformanceCounter();
    interval[i] = sample - previous;
    previous = sample;
  }
  if (outerZone) position += span;

  const double frequency = static_cast<double>(os.PerformanceFrequency());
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
