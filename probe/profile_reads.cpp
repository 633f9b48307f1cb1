/*
 * Opens a drive and times reads on it, turning counter ticks into milliseconds. The constructor
 * fixes the block size and takes one buffer that strided and paired reads share, so an object
 * serves one read at a time. A failed open leaves that buffer null, and both timing methods then
 * give up before they touch the drive.
 */
#include "probe/profile_reads.h"

#include "drive/physical_drive.h"

namespace qv {

std::uint32_t ProfileBlockBytes(int drive) {
  const DriveBlocks blocks = GetDriveBlocks(drive);
  // Physical blocks that do not start at the first logical one would need
  // every place moved by that much; the logical block is safe there.
  return blocks.lowestAlignedBlock == 0 ? blocks.physicalBytes : blocks.logicalBytes;
}

ProfileDevice::ProfileDevice(int drive)
    : device_(OpenDriveForReading(drive)),
      blockBytes_(ProfileBlockBytes(drive)),
      frequency_(static_cast<double>(Os().PerformanceFrequency())),
      interval_(kMostStridedReads) {
  // Keeps the block at one sector or more, so that Align() never divides by zero.
  if (blockBytes_ < kSectorBytes) blockBytes_ = kSectorBytes;
  if (device_ != kInvalidDevice) buffer_ = Os().AllocatePages(kProfileReadBytes);
}

ProfileDevice::~ProfileDevice() {
  if (buffer_ != nullptr) Os().FreePages(buffer_);
  if (device_ != kInvalidDevice) CloseDrive(device_);
}

bool ProfileDevice::Strided(std::int64_t first, std::int64_t stride, int reads,
                            double untilSeconds, double* ms, int* timed) {
  *timed = 0;
  if (!ok() || reads < 1 || reads > kMostStridedReads) return false;
  const std::int64_t stop = static_cast<std::int64_t>(untilSeconds * frequency_);
  const bool all = TimeStridedReadsBefore(device_, buffer_, first, stride, blockBytes_,
                                          reads, Os().PerformanceCounter(), stop,
                                          interval_.data(), timed);
  // Runs after an early stop too, so the reads timed before it still reach the caller.
  for (int i = 0; i < *timed; ++i) {
    ms[i] = static_cast<double>(interval_[i]) / frequency_ * 1000;
  }
  return all;
}

double ProfileDevice::After(std::int64_t lead, std::int64_t offset,
                            std::uint32_t bytes) {
  if (!ok() || bytes > kProfileReadBytes) return -1;
  Platform& os = Os();
  if (!ReadSectorAt(device_, lead, buffer_, blockBytes_)) return -1;
  // The clock starts once the lead read is back, which keeps the seek to `lead` out of the result.
  // At 10,000,000 ticks a second, 83,000 ticks give 8.3 ms.
  const std::int64_t start = os.PerformanceCounter();
  if (!ReadSectorAt(device_, offset, buffer_, bytes)) return -1;
  const std::int64_t end = os.PerformanceCounter();
  return static_cast<double>(end - start) / frequency_ * 1000;
}

double ProfileDevice::Seconds() const {
  return static_cast<double>(Os().PerformanceCounter()) / frequency_;
}

}  // namespace qv
