// Passes every call on to the measured platform and notes, in the order the
// run makes them, each read (its offset and whether it succeeded) and each
// reading of a clock, so that a replay can give the run the same values.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/forwarding_platform.h"
#include "ui/drive_source/trace_file.h"

namespace qv::cli {

class RecordingPlatform : public ForwardingPlatform {
 public:
  // `expectedReads` sizes the record up front so that recording allocates
  // nothing while reads are timed.
  RecordingPlatform(Platform& target, std::size_t expectedReads);

  bool CloseDevice(DeviceHandle device) override;
  bool SetDevicePosition(DeviceHandle device, std::int32_t low,
                         std::int32_t* high) override;
  bool ReadDevice(DeviceHandle device, void* buffer, std::uint32_t bytes,
                  std::uint32_t* bytesRead) override;
  std::int64_t PerformanceCounter() override;
  std::uint32_t TickCount() override;
  std::uint32_t MultimediaTime() override;
  SystemTime CurrentSystemTime() override;

  const std::vector<TraceStep>& steps() const { return steps_; }
  const std::vector<SystemTime>& systemTimes() const { return systemTimes_; }

 private:
  // The position of each open device, as the reads see it.
  std::unordered_map<DeviceHandle, std::int64_t> positions_;
  std::vector<TraceStep> steps_;
  std::vector<SystemTime> systemTimes_;
};

}  // namespace qv::cli
