// How long a simulated read takes. Each drive kind answers one question:
// given the virtual time a read is issued at and what it reads, how many
// counter ticks pass until it completes. Implementations keep the device's
// own state (heads, spindle angle, jitter draws) and allocate nothing per read.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/sim/drive_model.h"

namespace qv::sim {

// The virtual performance counter's rate.
inline constexpr std::int64_t kTicksPerSecond = 10000000;

struct ReadRequest {
  std::int64_t now = 0;     // virtual time the read is issued at, in ticks
  std::int64_t offset = 0;  // byte offset, a multiple of 512
  std::uint64_t lba = 0;    // offset / 512
  std::uint32_t sectors = 1;
  std::uint64_t index = 0;  // reads served since the drive was made or reset
};

class DeviceTiming {
 public:
  virtual ~DeviceTiming() = default;
  // Ticks the read takes; never negative. Moves the device's state on.
  virtual std::int64_t ReadTicks(const ReadRequest& request) = 0;
};

// Deterministic draws for the overhead jitter (splitmix64).
class JitterSource {
 public:
  explicit JitterSource(std::uint64_t seed) : state_(seed) {}
  std::uint64_t NextBits();
  // Uniform in [-1, 1).
  double NextSigned();

 private:
  std::uint64_t state_;
};

// The host hiccups of one drive (HarderDrive): a deterministic stream of
// delays from draws of their own, so that turning them on changes no other
// draw.
class HostHiccups {
 public:
  HostHiccups(const HarderDrive& harder, std::uint64_t seed);
  // The delay of the next command in seconds (0 for most); draws nothing when
  // hiccups are off.
  double NextSeconds();

 private:
  double share_;
  double minSeconds_;
  double spanSeconds_;
  JitterSource draws_;
};

// How much later than a completion a reader that waited `waitSeconds` wakes
// on a host whose idle CPUs sleep deeply: nothing up to 0.5 ms, 150 us after
// 1 ms, 195 us from 2 to 5 ms and 325 us beyond 6 ms, linear in between.
double WakeDelaySeconds(double waitSeconds);

// When the host sees a completion (HarderDrive): late by the completion noise
// and the wake-up delay, and not before the end of a periodic stall that
// covers it. Its draws are its
// own; with both off it changes nothing and draws nothing.
class HostCompletion {
 public:
  HostCompletion(const HarderDrive& harder, std::uint64_t seed);
  // The ticks from issue to the host seeing a read issued at `now` that the
  // device completed `ticks` after it.
  std::int64_t SeenTicks(std::int64_t now, std::int64_t ticks);

 private:
  double meanTicks_;
  double tailShare_;
  double tailMinTicks_;
  bool wakeDelay_;
  std::int64_t stallPeriod_;
  std::int64_t stallLength_;
  JitterSource draws_;
};

// A device without rotation: every read costs latency + overhead ± jitter,
// whatever it reads and however many sectors.
class FlatLatency final : public DeviceTiming {
 public:
  explicit FlatLatency(const DriveModel& model);
  std::int64_t ReadTicks(const ReadRequest& request) override;

 private:
  double latencyUs_;
  double jitterUs_;
  JitterSource jitter_;
  HostHiccups hiccups_;
  HostCompletion completion_;
};

// Read i takes exactly what the script returns for (i, offset), in ticks;
// a negative answer counts as 0.
using ReadScript =
    std::function<std::int64_t(std::uint64_t index, std::int64_t offset)>;

// A script that hands out `ticks` in order and starts over after the last;
// with no ticks every read takes none.
ReadScript RepeatIntervals(std::vector<std::int64_t> ticks);

class ScriptedTiming final : public DeviceTiming {
 public:
  explicit ScriptedTiming(ReadScript script) : script_(std::move(script)) {}
  std::int64_t ReadTicks(const ReadRequest& request) override;

 private:
  ReadScript script_;
};

}  // namespace qv::sim
