// Passes every call on to the measured platform and notes each read: its
// offset, whether it succeeded, and how far the counter moved since the end
// of the previous read.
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

  const std::vector<TraceRead>& reads() const { return reads_; }

 private:
  // The position of each open device, as the reads see it.
  std::unordered_map<DeviceHandle, std::int64_t> positions_;
  std::vector<TraceRead> reads_;
  std::int64_t lastEnd_;
};

}  // namespace qv::cli
