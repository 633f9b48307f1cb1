/*
 * Each read or clock call is forwarded first and then noted as a step, so one list keeps the order
 * in which the results came back. Seeks leave no step: they update a per-device position, from
 * which the next read takes its offset.
 */
#include "ui/cli/recording_platform.h"

namespace qv::cli {

namespace {

// A run reads the wall clock at its start and at its end.
constexpr std::size_t kExpectedSystemTimes = 4;

}  // namespace

RecordingPlatform::RecordingPlatform(Platform& target,
                                     std::size_t expectedReads)
    : ForwardingPlatform(target) {
  // A read and the counter reading after it, for every read.
  steps_.reserve(2 * expectedReads);
  systemTimes_.reserve(kExpectedSystemTimes);
  positions_.reserve(16);
}

// Without the erase, a device opened later under the same handle value would start from the old
// position instead of 0.
bool RecordingPlatform::CloseDevice(DeviceHandle device) {
  positions_.erase(device);
  return ForwardingPlatform::CloseDevice(device);
}

bool RecordingPlatform::SetDevicePosition(DeviceHandle device, std::int32_t low,
                                          std::int32_t* high) {
  // Joined before forwarding, because the call may write through `high`. The unsigned cast of
  // `low` prevents a sign extension over the upper half: high 1 and low -2147483648 give
  // 6442450944.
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
  std::int64_t& position = positions_[device];
  // Notes where the read began. After a seek to 1048576, a read of 65536 bytes notes 1048576 and
  // moves the position to 1114112; a failed read leaves it unmoved.
  steps_.push_back(
      {ok ? TraceStep::Kind::kRead : TraceStep::Kind::kFailedRead, position});
  if (ok) position += *bytesRead;
  return ok;
}

std::int64_t RecordingPlatform::PerformanceCounter() {
  const std::int64_t reading = ForwardingPlatform::PerformanceCounter();
  steps_.push_back({TraceStep::Kind::kCounter, reading});
  return reading;
}

std::uint32_t RecordingPlatform::TickCount() {
  const std::uint32_t reading = ForwardingPlatform::TickCount();
  steps_.push_back({TraceStep::Kind::kTickCount, reading});
  return reading;
}

std::uint32_t RecordingPlatform::MultimediaTime() {
  const std::uint32_t reading = ForwardingPlatform::MultimediaTime();
  steps_.push_back({TraceStep::Kind::kMultimediaTime, reading});
  return reading;
}

SystemTime RecordingPlatform::CurrentSystemTime() {
  const SystemTime reading = ForwardingPlatform::CurrentSystemTime();
  // The step holds an index into systemTimes_, so it must be appended before the time itself: the
  // first reading gets 0.
  steps_.push_back({TraceStep::Kind::kSystemTime,
                    static_cast<std::int64_t>(systemTimes_.size())});
  systemTimes_.push_back(reading);
  return reading;
}

}  // namespace qv::cli
