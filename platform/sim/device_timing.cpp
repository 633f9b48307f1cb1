/*
 * Turns seeded random streams and drive settings into read durations in counter ticks. FlatLatency
 * sums latency, jitter and an occasional hiccup, clamps the result at zero and passes it to
 * HostCompletion, which adds the delays up to the moment the host notices. ScriptedTiming bypasses
 * both the noise and the host delay and replays what its script returns. A stream moves on with
 * each draw, so a read's time depends on the reads before it, and salted seeds keep one drive's
 * streams apart.
 */
#include "platform/sim/device_timing.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace qv::sim {

std::uint64_t JitterSource::NextBits() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double JitterSource::NextSigned() {
  // The top 53 bits fit a double exactly: scaled by 2^-52 they span [0, 2), and subtracting 1
  // gives [-1, 1).
  return static_cast<double>(NextBits() >> 11) * 0x1.0p-52 - 1.0;
}

namespace {

// Keeps the hiccup draws apart from the jitter and phase draws of the same
// seed.
constexpr std::uint64_t kHiccupSalt = 0x2545F4914F6CDD1Dull;
constexpr std::uint64_t kCompletionSalt = 0x9FB21C651E98DF25ull;
// The heavy tail's shape and its cap.
constexpr double kTailShape = 1.5;
constexpr double kLongestTailTicks = 0.01 * kTicksPerSecond;

// Uniform in (0, 1], never 0, for logarithms and powers.
double OpenUnit(JitterSource& draws) {
  return static_cast<double>((draws.NextBits() >> 11) + 1) * 0x1.0p-53;
}

}  // namespace

HostHiccups::HostHiccups(const HarderDrive& harder, std::uint64_t seed)
    : share_(harder.hiccupShare),
      minSeconds_(harder.hiccupMinUs * 1e-6),
      spanSeconds_((harder.hiccupMaxUs - harder.hiccupMinUs) * 1e-6),
      draws_(seed ^ kHiccupSalt) {}

double HostHiccups::NextSeconds() {
  if (share_ <= 0) return 0;
  // Both draws are taken before the decision, so a command uses up the same amount of the stream
  // whether or not it hiccups.
  const double chance = (draws_.NextSigned() + 1) / 2;
  const double where = (draws_.NextSigned() + 1) / 2;
  return chance < share_ ? minSeconds_ + spanSeconds_ * where : 0;
}

double WakeDelaySeconds(double waitSeconds) {
  static constexpr struct {
    double wait, delay;
  } kPoints[] = {{0.5e-3, 0}, {1e-3, 150e-6}, {2e-3, 195e-6}, {5e-3, 195e-6},
                 {6e-3, 325e-6}};
  if (waitSeconds <= kPoints[0].wait) return 0;
  for (std::size_t i = 1; i < std::size(kPoints); ++i) {
    if (waitSeconds < kPoints[i].wait) {
      const auto& a = kPoints[i - 1];
      const auto& b = kPoints[i];
      // A wait of 1.5 ms lies halfway between 150 and 195 us and gives 172.5 us.
      return a.delay + (b.delay - a.delay) * (waitSeconds - a.wait) / (b.wait - a.wait);
    }
  }
  return kPoints[std::size(kPoints) - 1].delay;
}

HostCompletion::HostCompletion(const HarderDrive& harder, std::uint64_t seed)
    : meanTicks_(harder.completionJitterUs * (kTicksPerSecond / 1e6)),
      tailShare_(harder.completionTailShare),
      tailMinTicks_(harder.completionTailMinUs * (kTicksPerSecond / 1e6)),
      wakeDelay_(harder.wakeDelay),
      stallPeriod_(std::llround(harder.stallPeriodUs * (kTicksPerSecond / 1e6))),
      stallLength_(std::llround(harder.stallUs * (kTicksPerSecond / 1e6))),
      draws_(seed ^ kCompletionSalt) {}

std::int64_t HostCompletion::SeenTicks(std::int64_t now, std::int64_t ticks) {
  double late = 0;
  if (meanTicks_ > 0) late += -meanTicks_ * std::log(OpenUnit(draws_));
  if (tailShare_ > 0 && OpenUnit(draws_) <= tailShare_) {
    // A power-law tail: a draw of 0.125 gives 0.125^(-2/3) = 4 times the minimum, and the cap
    // holds the extra at 100000 ticks, 10 ms.
    late += std::min(kLongestTailTicks,
                     tailMinTicks_ * std::pow(OpenUnit(draws_), -1 / kTailShape));
  }
  if (wakeDelay_) {
    late += WakeDelaySeconds(static_cast<double>(ticks) / kTicksPerSecond) *
            kTicksPerSecond;
  }
  std::int64_t seen = ticks + std::llround(late);
  if (stallPeriod_ > 0 && stallLength_ > 0) {
    // Stalls start at multiples of the period. With period 1000 and length 100, a completion at
    // 2030 is 30 into one and moves to 2100.
    const std::int64_t into = (now + seen) % stallPeriod_;
    if (into < stallLength_) seen += stallLength_ - into;
  }
  return seen;
}

FlatLatency::FlatLatency(const DriveModel& model)
    : latencyUs_(model.latencyUs + model.overheadUs),
      jitterUs_(model.overheadJitterUs),
      jitter_(model.seed),
      hiccups_(model.harder, model.seed),
      completion_(model.harder, model.seed) {}

std::int64_t FlatLatency::ReadTicks(const ReadRequest& request) {
  const double us = latencyUs_ + jitterUs_ * jitter_.NextSigned() +
                    hiccups_.NextSeconds() * 1e6;
  const std::int64_t ticks = std::llround(us * (kTicksPerSecond / 1e6));
  return completion_.SeenTicks(request.now, ticks > 0 ? ticks : 0);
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
