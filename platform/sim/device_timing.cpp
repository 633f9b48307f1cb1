#include "platform/sim/device_timing.h"

#include <cmath>
#include <utility>

namespace qv::sim {

std::uint64_t JitterSource::NextBits() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double JitterSource::NextSigned() {
  return static_cast<double>(NextBits() >> 11) * 0x1.0p-52 - 1.0;
}

FlatLatency::FlatLatency(const DriveModel& model)
    : latencyUs_(model.latencyUs + model.overheadUs),
      jitterUs_(model.overheadJitterUs),
      jitter_(model.seed) {}

std::int64_t FlatLatency::ReadTicks(const ReadRequest&) {
  const double us = latencyUs_ + jitterUs_ * jitter_.NextSigned();
  const std::int64_t ticks = std::llround(us * (kTicksPerSecond / 1e6));
  return ticks > 0 ? ticks : 0;
}

ReadScript RepeatIntervals(std::vector<std::int64_t> ticks) {
  return [ticks = std::move(ticks)](std::uint64_t index, std::int64_t) {
    return ticks.empty() ? 0 : ticks[index % ticks.size()];
  };
}

std::int64_t ScriptedTiming::ReadTicks(const ReadRequest& request) {
  const std::int64_t ticks = script_(request.index, request.offset);
  return ticks > 0 ? ticks : 0;
}

}  // namespace qv::sim
