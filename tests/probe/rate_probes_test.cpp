// Warm-up, sustained-rate and access-time probes, and the random draws, on
// scripted drives whose read times the tests choose.
#include "probe/rate_probes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/sim/simulated_platform.h"
#include "tests/support/platform_override.h"

namespace qv {
namespace {

constexpr std::uint64_t kSectors = 2000000;

// One scripted drive; read i of the drive's life takes script(i) ticks.
class RateProbeTest : public ::testing::Test {
 protected:
  RateProbeTest() : override_(sim_) { sim_.SetRecording(true); }

  void UseDrive(std::uint64_t sectors, sim::ReadScript script) {
    sim_.AddScriptedDrive(0, sectors, std::move(script));
  }

  std::vector<std::int64_t> ReadOffsets() const {
    std::vector<std::int64_t> offsets;
    for (const auto& read : sim_.reads()) offsets.push_back(read.offset);
    return offsets;
  }

  sim::SimulatedPlatform sim_;
  PlatformOverride override_;
};

// 4086 reads after the first ten that take `totalTicks` together.
sim::ReadScript TimedStretchTaking(std::int64_t totalTicks) {
  return [totalTicks](std::uint64_t i, std::int64_t) -> std::int64_t {
    if (i < 10) return 999999;  // untimed: must not count
    const std::int64_t k = static_cast<std::int64_t>(i) - 10;
    return totalTicks * (k + 1) / 4086 - totalTicks * k / 4086;
  };
}

TEST_F(RateProbeTest, SustainedRateCountsTheDistanceOfTheTimedReads) {
  const struct {
    std::int64_t ticks;
    int rate;
  } cases[] = {
      {10000000, 167362560},  // exactly one second
      {10000000 / 20, 0},     // 3.3 GB/s is above the limit
      {20000000, 83681280},
  };
  for (const auto& c : cases) {
    UseDrive(kSectors, TimedStretchTaking(c.ticks));
    EXPECT_EQ(ProbeSustainedRate(AskDriveFacts(0, ""), true), c.rate)
        << c.ticks;
  }
}

TEST_F(RateProbeTest, SustainedRateIsZeroWhenAnyReadFails) {
  UseDrive(kSectors, TimedStretchTaking(10000000));
  sim_.FailReadAfter(0, 4095);
  EXPECT_EQ(ProbeSustainedRate(AskDriveFacts(0, ""), true), 0);
  EXPECT_EQ(sim_.reads().size(), 4096u);
  EXPECT_EQ(sim_.OpenHandleCount(), 0);
  EXPECT_EQ(sim_.LiveAllocationCount(), 0);
}

TEST_F(RateProbeTest, InnerSustainedRateCoversTheLastStretchOfTheDisk) {
  UseDrive(kSectors, TimedStretchTaking(10000000));
  EXPECT_EQ(ProbeSustainedRate(AskDriveFacts(0, ""), false), 167362560);
  const auto offsets = ReadOffsets();
  ASSERT_EQ(offsets.size(), 4096u);
  EXPECT_EQ(offsets.front(), static_cast<std::int64_t>(kSectors - 327680) * 512);
  EXPECT_EQ(offsets.back(), static_cast<std::int64_t>(kSectors - 80) * 512);
}

TEST_F(RateProbeTest, InnerSustainedRateOnASmallDiskFailsWithoutReading) {
  const std::uint64_t sizes[] = {327679, 1000};
  for (std::uint64_t sectors : sizes) {
    UseDrive(sectors, TimedStretchTaking(10000000));
    sim_.ClearRecords();
    EXPECT_EQ(ProbeSustainedRate(AskDriveFacts(0, ""), false), 0) << sectors;
    EXPECT_TRUE(sim_.reads().empty()) << sectors;
  }
  // Unknown capacity: the same.
  UseDrive(kSectors, TimedStretchTaking(10000000));
  sim_.FailPassThrough(0);
  sim_.FailLengthQuery(0);
  sim_.ClearRecords();
  testing::internal::CaptureStdout();
  EXPECT_EQ(ProbeSustainedRate(AskDriveFacts(0, ""), false), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(sim_.reads().empty());
}

TEST_F(RateProbeTest, WarmUpStartsInTheMiddleOfTheDisk) {
  const struct {
    std::uint64_t sectors;
    bool capacityFails;
    std::int64_t firstSector;
  } cases[] = {{2 * 500000 + 1, false, 500000}, {kSectors, true, 0}};
  for (const auto& c : cases) {
    UseDrive(c.sectors, [](std::uint64_t, std::int64_t) { return 100; });
    if (c.capacityFails) {
      sim_.FailPassThrough(0);
      sim_.FailLengthQuery(0);
    }
    sim_.ClearRecords();
    testing::internal::CaptureStdout();
    WarmUpDrive(AskDriveFacts(0, ""));
    testing::internal::GetCapturedStdout();
    const auto offsets = ReadOffsets();
    ASSERT_EQ(offsets.size(), 4096u);
    EXPECT_EQ(offsets[0], c.firstSector * 512);
    EXPECT_EQ(offsets[1] - offsets[0], 40960);
  }
}

TEST(RandomDraws, FollowTheCLibraryGenerator) {
  SeedRandom(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  for (int value : expected) EXPECT_EQ(DrawRandom(), value);
  // The same eight draws as one value: bits 2 to 9 of each, first on top.
  SeedRandom(1);
  EXPECT_EQ(RandomBelow(~0ull), 0x0A082FE1B85B35ABull);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(RandomBelow(1), 0u);
}

TEST_F(RateProbeTest, AccessTimeIgnoresTheFirstElevenReadsAndTinyIntervals) {
  // Reads 0 to 10 take 5 ms and must not count; later reads alternate
  // between exactly 0.1 ms, which is left out, and `other`.
  const struct {
    std::int64_t other;
    double expected;
  } cases[] = {{3000, 0.0003}, {1000, -1}, {1001, 0.0001001}};
  for (const auto& c : cases) {
    UseDrive(kSectors, [other = c.other](std::uint64_t i, std::int64_t) {
      if (i <= 10) return std::int64_t{50000};
      return i % 2 == 0 ? std::int64_t{1000} : other;
    });
    EXPECT_NEAR(ProbeAccessTime(AskDriveFacts(0, ""), 100), c.expected, 1e-15)
        << c.other;
  }
}

TEST_F(RateProbeTest, AccessTimeDrawsTheSameSectorsEveryTime) {
  UseDrive(kSectors, [](std::uint64_t, std::int64_t) { return 80000; });
  ProbeAccessTime(AskDriveFacts(0, ""), 100);
  const auto whole = ReadOffsets();
  sim_.ClearRecords();
  ProbeAccessTime(AskDriveFacts(0, ""), 100);
  EXPECT_EQ(ReadOffsets(), whole);
  ASSERT_EQ(whole.size(), 500u);

  sim_.ClearRecords();
  EXPECT_DOUBLE_EQ(ProbeAccessTime(AskDriveFacts(0, ""), 10), 0.008);
  const std::int64_t range = static_cast<std::int64_t>(kSectors * 10 / 100) * 512;
  for (std::int64_t offset : ReadOffsets()) {
    ASSERT_GE(offset, 0);
    ASSERT_LT(offset, range);
  }
}

TEST_F(RateProbeTest, AccessTimeFailures) {
  // No such drive: the error code on standard output.
  testing::internal::CaptureStdout();
  EXPECT_EQ(ProbeAccessTime(AskDriveFacts(3, ""), 100), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "error =2\n");

  // A failed read drops what was gathered.
  UseDrive(kSectors, [](std::uint64_t, std::int64_t) { return 80000; });
  sim_.FailReadAfter(0, 300);
  EXPECT_EQ(ProbeAccessTime(AskDriveFacts(0, ""), 100), -1);

  // Nothing to draw from: a capacity of 9 sectors at 10 %, or none at all.
  UseDrive(9, [](std::uint64_t, std::int64_t) { return 80000; });
  sim_.ClearRecords();
  EXPECT_EQ(ProbeAccessTime(AskDriveFacts(0, ""), 10), -1);
  sim_.FailPassThrough(0);
  sim_.FailLengthQuery(0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(ProbeAccessTime(AskDriveFacts(0, ""), 100), -1);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(sim_.reads().empty());
  EXPECT_EQ(sim_.OpenHandleCount(), 0);
  EXPECT_EQ(sim_.LiveAllocationCount(), 0);
}

}  // namespace
}  // namespace qv
