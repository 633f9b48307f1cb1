#include "ui/cli/recording_platform.h"

namespace qv::cli {

RecordingPlatform::RecordingPlatform(Platform& target,
                                     std::size_t expectedReads)
    : ForwardingPlatform(target), lastEnd_(target.PerformanceCounter()) {
  reads_.reserve(expectedReads);
  positions_.reserve(16);
}

bool RecordingPlatform::CloseDevice(DeviceHandle device) {
  positions_.erase(device);
  return ForwardingPlatform::CloseDevice(device);
}

bool RecordingPlatform::SetDevicePosition(DeviceHandle device, std::int32_t low,
                                          std::int32_t* high) {
  const std::int64_t offset =
      static_cast<std::int64_t>(static_cast<std::uint64_t>(*high) << 32 |
                                static_cast<std::uint32_t>(low));
  const bool moved = ForwardingPlatform::SetDevicePosition(device, low, high);
  if (moved) positions_[device] = offset;
  return moved;
}

bool RecordingPlatform::ReadDevice(DeviceHandle device, void* buffer,
                                   std::uint32_t bytes,
                                   std::uint32_t* bytesRead) {
  const bool ok = ForwardingPlatform::ReadDevice(device, buffer, bytes, bytesRead);
  const std::int64_t end = target().PerformanceCounter();
  std::int64_t& position = positions_[device];
  reads_.push_back({position, end - lastEnd_, !ok});
  lastEnd_ = end;
  if (ok) position += *bytesRead;
  return ok;
}

}  // namespace qv::cli
