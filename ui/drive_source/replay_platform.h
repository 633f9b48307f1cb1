// Answers a run's reads from a recorded trace: drive 0 is a scripted drive
// whose capacity, description and rotation report are the recorded ones.
// Each read and each clock reading of the run takes the trace's next step:
// the read succeeds or fails as it did, the clock gives the recorded value.
// (A version 1 trace holds reads alone: read i takes the recorded ticks and
// the clocks follow the counter.)
// A read at another offset than the recorded one, a call where the trace
// has another, or one past the end of the trace leaves the trace: that read
// fails, and so does every read after it, while the clocks stand still;
// steps of the trace that the run never takes show that it is not the trace
// of this run.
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
  std::int64_t PerformanceCounter() override;
  std::uint32_t TickCount() override;
  std::uint32_t MultimediaTime() override;
  SystemTime CurrentSystemTime() override;

  // The recorded drive's device path; empty where it had none.
  const std::string& devicePath() const { return trace_.devicePath; }

  // Whether the trace holds the reads that a full run's second opinion adds
  // after the report; older ones end with the report.
  bool holdsAddedProbes() const {
    return trace_.version >= kTraceVersionWithAddedProbes;
  }

  // After the run: empty when it followed the trace and made every read of
  // it, else why the trace is not this run's.
  std::string Mismatch() const;

 private:
  // The trace's next step when it is of `kind` (either outcome for a read,
  // which must be at `position`); else null, and the run left the trace.
  const TraceStep* Take(TraceStep::Kind kind, std::int64_t position);
  bool OlderRead(DeviceHandle device, void* buffer, std::uint32_t bytes,
                 std::uint32_t* bytesRead);

  sim::SimulatedPlatform simulated_;
  Trace trace_;
  std::unordered_map<DeviceHandle, std::int64_t> positions_;
  std::size_t next_ = 0;
  std::size_t readsTaken_ = 0;
  std::int64_t nextTicks_ = 0;
  // What each clock gave last: it stands still once the run left the trace.
  std::int64_t counter_ = 0;
  std::uint32_t tickCount_ = 0;
  std::uint32_t multimediaTime_ = 0;
  SystemTime systemTime_;
  std::string divergence_;
};

}  // namespace qv
