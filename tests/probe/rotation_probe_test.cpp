// The rotation probe's reads, position and failures on a scripted drive.
#include "probe/rotation_probe.h"

#include <gtest/gtest.h>

#include "tests/probe/scripted_drive.h"

namespace qv {
namespace {

// The count is in sectors of 512 bytes. kEnd is the byte just past the last sector, where an inner
// walk begins.
constexpr std::uint64_t kSectors = 64ull << 21;  // 64 GiB
constexpr std::int64_t kEnd = static_cast<std::int64_t>(kSectors) * 512;

// Starts at 7, a value the failure path does not produce, so finding -1 afterwards proves that the
// probe wrote the output itself.
struct Outputs {
  double acc = 7, avgBurst = 7, avgSustained = 7, maxBurst = 7,
         maxSustained = 7;
};

double Probe(int step, std::int64_t& position, bool outer, Outputs& out) {
  return ProbeRotation(AskDriveFacts(0, ""), step, out.acc, position,
                       out.avgBurst, out.avgSustained, out.maxBurst,
                       out.maxSustained, outer);
}

void ExpectAllOutputsUnset(const Outputs& out) {
  EXPECT_EQ(out.acc, -1);
  EXPECT_EQ(out.avgBurst, -1);
  EXPECT_EQ(out.avgSustained, -1);
  EXPECT_EQ(out.maxBurst, -1);
  EXPECT_EQ(out.maxSustained, -1);
}

// The inner probe first moves back by one span and then reads forwards, so its first read and its
// final position are the same offset. The outer probe starts at the position and leaves it one
// span further on.
TEST(RotationProbe, ReadsStrideAfterStrideAndMovesThePositionBySpan) {
  constexpr std::int64_t kSpan = 4096ll * 40 * 512;
  struct Case {
    bool outer;
    std::int64_t start;
    std::int64_t firstRead;
    std::int64_t after;
  } cases[] = {{true, 0, 0, kSpan}, {false, kEnd, kEnd - kSpan, kEnd - kSpan}};
  for (const Case& c : cases) {
    ScriptedMachine machine(kSectors);
    std::int64_t position = c.start;
    Outputs out;
    // Each run has 19 fast reads of 0.5 ms and one slow one. The period is the fast time plus the
    // last fast read, 9.5 + 0.5 = 10 ms, which gives 60 / 0.010 = 6000 rpm.
    EXPECT_DOUBLE_EQ(Probe(40, position, c.outer, out), 6000);
    EXPECT_EQ(position, c.after);
    const auto& reads = machine.sim.reads();
    ASSERT_EQ(reads.size(), 4096u);
    for (int i = 0; i < 4096; ++i) {
      ASSERT_EQ(reads[i].offset, c.firstRead + i * 40 * 512) << i;
    }
    EXPECT_EQ(machine.sim.OpenHandleCount(), 0);
    EXPECT_EQ(machine.sim.LiveAllocationCount(), 0);
  }
}

// A fault before the first read, in opening or allocating, leaves the position alone. Once reading
// has begun the position moves by the whole span even without a result, so a sweep goes on to new
// sectors.
TEST(RotationProbe, FailuresLeaveOutputsUnsetAndMoveThePositionAsDocumented) {
  enum Fault { kNoOpen, kNoBuffer, kReadFails, kNoRhythm };
  constexpr std::int64_t kSpan = 4096ll * 50 * 512;
  const struct Case {
    Fault fault;
    bool outer;
    std::int64_t start;
    std::int64_t after;
  } cases[] = {
      {kNoOpen, true, 0, 0},           {kNoOpen, false, kEnd, kEnd},
      {kNoBuffer, true, 0, 0},         {kNoBuffer, false, kEnd, kEnd},
      {kReadFails, true, 0, kSpan},    {kReadFails, false, kEnd, kEnd - kSpan},
      {kNoRhythm, true, 0, kSpan},     {kNoRhythm, false, kEnd, kEnd - kSpan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fault " << c.fault << " outer " << c.outer);
    // With runs of 5000 the first slow read would be number 5099, beyond the 4096 that a probe
    // makes, so no run ever closes.
    ScriptedMachine machine(kSectors, c.fault == kNoRhythm ? 5000 : 20);
    if (c.fault == kNoOpen) machine.sim.FailOpen(0);
    if (c.fault == kNoBuffer) machine.sim.FailAllocations(true);
    // Lets 4095 reads succeed and fails the very last one, the latest point at which a probe can
    // still lose its result.
    if (c.fault == kReadFails) machine.sim.FailReadAfter(0, 4095);
    std::int64_t position = c.start;
    Outputs out;
    EXPECT_EQ(Probe(50, position, c.outer, out), -1);
    ExpectAllOutputsUnset(out);
    EXPECT_EQ(position, c.after);
    EXPECT_EQ(machine.sim.OpenHandleCount(), 0);
    EXPECT_EQ(machine.sim.LiveAllocationCount(), 0);
  }
}

TEST(RotationProbe, KeepsTheTimeOfEveryReadWhenAllSucceedAndGivesTheSameResult) {
  const struct Case {
    const char* name;
    bool opens;
    int failingRead;  // -1: every read succeeds
  } cases[] = {{"all reads", true, -1},
               {"read 4000 fails", true, 4000},
               {"the drive does not open", false, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMachine machine(kSectors);
    if (!c.opens) machine.sim.FailOpen(0);
    if (c.failingRead >= 0) machine.sim.FailReadAfter(0, c.failingRead);
    std::int64_t position = 0;
    Outputs out;
    KeptReadTimes kept;
    // Starting from true shows that a failed probe clears the flag, so that a caller cannot take
    // old times for new ones.
    kept.kept = true;  // left from an earlier probe
    const double rpm = ProbeRotation(
        AskDriveFacts(0, ""), 40, out.acc, position, out.avgBurst,
        out.avgSustained, out.maxBurst, out.maxSustained, true, &kept);
    const bool whole = c.opens && c.failingRead < 0;
    EXPECT_DOUBLE_EQ(rpm, whole ? 6000 : -1);
    ASSERT_EQ(kept.kept, whole);
    if (!whole) continue;
    EXPECT_EQ(kept.strideSectors, 40);
    for (int i = 0; i < kRotationReads; ++i) {
      // The script counts ticks of 100 ns, so dividing by 10000 gives milliseconds: 5000 ticks are
      // 0.5 ms.
      ASSERT_DOUBLE_EQ(kept.times.ms[i], RegularRhythm(i, 20) / 10000.0) << i;
    }
  }
}

TEST(RotationProbe, InnerZoneBelowTheStartOfTheDiskFailsWithoutReading) {
  ScriptedMachine machine(kSectors);
  // The position is 2 MiB while a span at stride 50 is 100 MiB, so moving back would give a
  // negative offset. The probe must notice this before it reads.
  std::int64_t position = 4096ll * 512;  // less than one span from the start
  Outputs out;
  EXPECT_EQ(Probe(50, position, false, out), -1);
  ExpectAllOutputsUnset(out);
  EXPECT_TRUE(machine.sim.reads().empty());
}

}  // namespace
}  // namespace qv
