// Answers a run's reads from a recorded trace: drive 0 is a scripted drive
// whose read i takes the recorded ticks, the capacity, description and
// rotation report are the recorded ones, and the clocks agree because they
// all follow the counter.
// A read at another offset than the recorded one, or one past the end of the
// trace, fails, and so does every read after it; reads of the trace that the
// run never makes show that it is not the trace of this run.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/forwarding_platform.h"
#include "platform/sim/simulated_platform.h"
#include "ui/drive_source/trace_file.h"

namespace qv {

class ReplayPlatform : public ForwardingPlatform {
 public:
  explicit ReplayPlatform(Trace trace);

  bool CloseDevice(DeviceHandle device) override;
  bool SetDevicePosition(DeviceHandle device, std::int32_t low,
                         std::int32_t* high) override;
  bool ReadDevice(DeviceHandle device, void* buffer, std::uint32_t bytes,
                  std::uint32_t* bytesRead) override;
  std::int64_t PerformanceFrequency() override { return trace_.frequency; }

  // Empty while the run follows the trace; else what went wrong first.
  const std::string& divergence() const { return divergence_; }

  // After the run: empty when it followed the trace and made every read of
  // it, else why the trace is not this run's.
  std::string Mismatch() const;

 private:
  sim::SimulatedPlatform simulated_;
  Trace trace_;
  std::unordered_map<DeviceHandle, std::int64_t> positions_;
  std::size_t next_ = 0;
  std::int64_t nextTicks_ = 0;
  std::string divergence_;
};

}  // namespace qv
