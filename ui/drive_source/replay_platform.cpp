/*
 * Plays a recorded trace back to a run: the constructor sets up a simulated drive 0 from the
 * trace's header, and the overridden calls then hand out its steps in order. With version 2 and 3
 * traces, reads and clock readings go through Take, which moves next_ along trace_.steps; a
 * version 1 trace uses OlderRead, where next_ counts trace_.reads instead. The first disagreement
 * is kept in divergence_ and stops next_ for good. Mismatch belongs after the run, since steps
 * left over also count against it.
 */
#include "ui/drive_source/replay_platform.h"

#include <cstdint>
#include <utility>

#include "drive/rotation_requests.h"
#include "platform/rotation_layouts.h"

namespace qv {

namespace {

// Any capacity the trace names, as a scripted drive's size.
constexpr std::uint64_t kUnknownCapacitySectors = 1;

// The simulated drive's answers that give back the recorded report: only the
// command it came from answers.
sim::RotationReport AnswersFor(const ReportedRotation& recorded) {
  using Kind = ReportedRotation::Kind;
  sim::RotationReport answers;
  if (recorded.kind == Kind::kNoAnswer) return answers;
  if (recorded.source == kSourceSeekPenalty) {
    // This answer is a plain yes or no, so a recorded not-reported comes back as true and
    // non-rotating as false.
    answers.seekPenalty = recorded.kind != Kind::kNonRotating;
    return answers;
  }
  // The rate fits 16 bits because ParseRotation admits 1025 to 65534 only; 7200 rpm is passed on
  // as the code 7200.
  const std::uint16_t code =
      recorded.kind == Kind::kRate
          ? static_cast<std::uint16_t>(recorded.rpm)
          : recorded.kind == Kind::kNonRotating ? kRotationNonRotating
                                                : kRotationNotReported;
  if (recorded.source == kSourceVpdPage) answers.vpdPage = code;
  if (recorded.source == kSourceAtaIdentify) answers.ataIdentify = code;
  if (recorded.source == kSourceAtaInformation) answers.ataInformation = code;
  return answers;
}

// What a step is, in a message.
std::string StepText(TraceStep::Kind kind) {
  switch (kind) {
    case TraceStep::Kind::kRead:
    case TraceStep::Kind::kFailedRead:
      return "a read";
    case TraceStep::Kind::kCounter:
      return "a counter reading";
    case TraceStep::Kind::kTickCount:
      return "a tick count reading";
    case TraceStep::Kind::kMultimediaTime:
      return "a multimedia time reading";
    case TraceStep::Kind::kSystemTime:
      break;
  }
  return "a wall clock reading";
}

bool IsRead(TraceStep::Kind kind) {
  return kind == TraceStep::Kind::kRead || kind == TraceStep::Kind::kFailedRead;
}

}  // namespace

// The base is built before simulated_, so its constructor may keep the reference but not call
// through it. The trace is moved from, so the body reads trace_.
ReplayPlatform::ReplayPlatform(Trace trace)
    : ForwardingPlatform(simulated_), trace_(std::move(trace)) {
  StorageIdentity identity;
  // The description comes back unchanged through the drive list: as a
  // vendor text without bus tag and without serial number.
  identity.vendor = trace_.description;
  const std::uint64_t sectors =
      trace_.capacityKnown ? trace_.capacity : kUnknownCapacitySectors;
  // Every offset the trace names is readable; the trace decides the rest.
  // The counter counts in the trace's ticks; the other clocks follow it.
  sim::ClockSettings clocks;
  // A trace at half of kTicksPerSecond gives a rate of 2, so n trace ticks stand for n / frequency
  // seconds on these clocks too.
  clocks.tickRate = clocks.multimediaRate = clocks.systemRate =
      static_cast<double>(sim::kTicksPerSecond) /
      static_cast<double>(trace_.frequency);
  simulated_.SetClocks(clocks);
  // The size is the most sectors whose byte count still fits a signed 64-bit offset. The callback
  // keeps `this` and reads nextTicks_ at the time of a read, so the object must stay where it was
  // built.
  simulated_.AddScriptedDrive(
      0, INT64_MAX / 512, [this](std::uint64_t, std::int64_t) { return nextTicks_; },
      identity, trace_.blockBytes);
  simulated_.SetRotationReport(0, AnswersFor(trace_.rotation));
  if (trace_.physicalBlockBytes != 0) {
    simulated_.SetPhysicalBlockBytes(0, trace_.physicalBlockBytes);
  }
  if (trace_.capacityKnown) {
    // Converts 512-byte sectors to the last block's index: 1000 sectors in 4096-byte blocks give
    // 1000 / 8 - 1 = 124. The parser's check for one whole block keeps this from wrapping.
    simulated_.SetLastBlockAddress(0, sectors / (trace_.blockBytes / 512) - 1);
  } else {
    simulated_.FailCapacityQuery(0);
    simulated_.FailLengthQuery(0);
  }
}

bool ReplayPlatform::CloseDevice(DeviceHandle device) {
  // Forgotten with the handle, so that a later device given the same handle value starts at offset
  // 0 again.
  positions_.erase(device);
  return ForwardingPlatform::CloseDevice(device);
}

bool ReplayPlatform::SetDevicePosition(DeviceHandle device, std::int32_t low,
                                       std::int32_t* high) {
  const bool moved = ForwardingPlatform::SetDevicePosition(device, low, high);
  if (moved) {
    // Going through unsigned keeps a negative low half from spreading its sign into the high one:
    // high 0 and low -512 make 4294966784. The caller must pass a valid `high`.
    positions_[device] = static_cast<std::int64_t>(
        static_cast<std::uint64_t>(*high) << 32 | static_cast<std::uint32_t>(low));
  }
  return moved;
}

bool ReplayPlatform::ReadDevice(DeviceHandle device, void* buffer,
                                std::uint32_t bytes, std::uint32_t* bytesRead) {
  if (trace_.version == 1) return OlderRead(device, buffer, bytes, bytesRead);
  std::int64_t& position = positions_[device];
  // A handle that was never positioned counts as being at offset 0, which the map lookup above
  // inserts.
  const TraceStep* step = Take(TraceStep::Kind::kRead, position);
  if (step == nullptr) {
    *bytesRead = 0;
    return false;
  }
  const bool ok =
      ForwardingPlatform::ReadDevice(device, buffer, bytes, bytesRead) &&
      step->kind == TraceStep::Kind::kRead;
  // As in the recorded run, a failed read leaves the position.
  if (ok) position += bytes;
  return ok;
}

bool ReplayPlatform::OlderRead(DeviceHandle device, void* buffer,
                               std::uint32_t bytes, std::uint32_t* bytesRead) {
  std::int64_t& position = positions_[device];
  // Checked before anything is consumed, so a read that disagrees leaves next_ alone and its
  // message stays the one reported.
  if (divergence_.empty()) {
    if (next_ >= trace_.reads.size()) {
      divergence_ = "read " + std::to_string(next_ + 1) +
                    " at offset " + std::to_string(position) +
                    " is past the end of the trace";
    } else if (trace_.reads[next_].offset != position) {
      divergence_ = "read " + std::to_string(next_ + 1) + " is at offset " +
                    std::to_string(position) + " but the trace has offset " +
                    std::to_string(trace_.reads[next_].offset);
    }
  }
  if (!divergence_.empty()) {
    *bytesRead = 0;
    return false;
  }
  const TraceRead& recorded = trace_.reads[next_++];
  // Must be set before the forwarded read, whose timing callback returns it. A recorded failure
  // has no time of its own and costs 0 ticks.
  nextTicks_ = recorded.failed ? 0 : recorded.ticks;
  const bool ok = ForwardingPlatform::ReadDevice(device, buffer, bytes, bytesRead);
  if (ok) position += bytes;
  return ok && !recorded.failed;
}

std::int64_t ReplayPlatform::PerformanceCounter() {
  if (trace_.version == 1) return ForwardingPlatform::PerformanceCounter();
  const TraceStep* step = Take(TraceStep::Kind::kCounter, 0);
  // Without a matching step the last reading is repeated, so time neither jumps nor runs backwards
  // once the run has left the trace.
  if (step != nullptr) counter_ = step->value;
  return counter_;
}

std::uint32_t ReplayPlatform::TickCount() {
  if (trace_.version == 1) return ForwardingPlatform::TickCount();
  const TraceStep* step = Take(TraceStep::Kind::kTickCount, 0);
  if (step != nullptr) tickCount_ = static_cast<std::uint32_t>(step->value);
  return tickCount_;
}

std::uint32_t ReplayPlatform::MultimediaTime() {
  if (trace_.version == 1) return ForwardingPlatform::MultimediaTime();
  const TraceStep* step = Take(TraceStep::Kind::kMultimediaTime, 0);
  if (step != nullptr) multimediaTime_ = static_cast<std::uint32_t>(step->value);
  return multimediaTime_;
}

SystemTime ReplayPlatform::CurrentSystemTime() {
  if (trace_.version == 1) return ForwardingPlatform::CurrentSystemTime();
  const TraceStep* step = Take(TraceStep::Kind::kSystemTime, 0);
  if (step != nullptr) {
    // For this kind the step's value is an index into systemTimes, not a time.
    systemTime_ = trace_.systemTimes[static_cast<std::size_t>(step->value)];
  }
  return systemTime_;
}

const TraceStep* ReplayPlatform::Take(TraceStep::Kind kind,
                                      std::int64_t position) {
  if (!divergence_.empty()) return nullptr;
  const std::string taken =
      IsRead(kind) ? "read " + std::to_string(readsTaken_ + 1) + " at offset " +
                         std::to_string(position)
                   : StepText(kind);
  if (next_ >= trace_.steps.size()) {
    divergence_ = taken + " is past the end of the trace";
    return nullptr;
  }
  const TraceStep& step = trace_.steps[next_];
  const std::string line =
      " (line " + std::to_string(trace_.firstStepLine + next_) + ")";
  // A read matches either recorded outcome, which ReadDevice then takes from the step; clocks must
  // match in kind exactly.
  if (IsRead(kind) != IsRead(step.kind) ||
      (!IsRead(kind) && step.kind != kind)) {
    divergence_ = taken + " where the trace has " + StepText(step.kind) + line;
    return nullptr;
  }
  if (IsRead(kind) && step.value != position) {
    divergence_ = "read " + std::to_string(readsTaken_ + 1) + " is at offset " +
                  std::to_string(position) + " but the trace has offset " +
                  std::to_string(step.value) + line;
    return nullptr;
  }
  ++next_;
  if (IsRead(kind)) ++readsTaken_;
  // Points into trace_.steps, which stays unchanged after construction.
  return &step;
}

std::string ReplayPlatform::Mismatch() const {
  if (!divergence_.empty()) return divergence_;
  if (trace_.version == 1) {
    if (next_ == trace_.reads.size()) return {};
    return "the run made " + std::to_string(next_) + " reads, the trace has " +
           std::to_string(trace_.reads.size());
  }
  // Take never moves next_ past the end, so when the two differ, steps[next_] below exists.
  if (next_ == trace_.steps.size()) return {};
  return "the run made " + std::to_string(readsTaken_) +
         " reads and stopped before line " +
         std::to_string(trace_.firstStepLine + next_) + " of the trace (" +
         StepText(trace_.steps[next_].kind) + ")";
}

}  // namespace qv
