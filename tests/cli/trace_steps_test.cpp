// Traces that hold every read and every clock reading in order: a replay
// gives the run exactly what the recorded run saw, however long the host
// took between reads, and says where a run leaves the trace.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drive/physical_drive.h"
#include "estimate/estimation_context.h"
#include "estimate/estimation_run.h"
#include "estimate/quick_run.h"
#include "platform/forwarding_platform.h"
#include "platform/sim/drive_presets.h"
#include "platform/sim/simulated_platform.h"
#include "tests/support/platform_override.h"
#include "ui/cli/run_trace.h"
#include "ui/drive_source/replay_platform.h"
#include "ui/drive_source/trace_file.h"

namespace qv::cli {
namespace {

// A host that takes its time between reads, unevenly: every reading of the
// counter finds it later by up to 5 ms than the read before left it.
class BusyHost : public ForwardingPlatform {
 public:
  // The simulator is held by reference a second time because AdvanceTime is called on it directly.
  // It must outlive this object.
  explicit BusyHost(sim::SimulatedPlatform& sim)
      : ForwardingPlatform(sim), sim_(sim) {}

  std::int64_t PerformanceCounter() override {
    // Time moves before the counter is read, by 1 to 50000 units: 1 for the first reading, 7920
    // for the second, 5434 for the eighth. The step is never 0, so two readings always differ, and
    // the sequence is fixed, so a failure can be repeated.
    sim_.AdvanceTime(1 + static_cast<std::int64_t>(readings_++ * 7919 % 50000));
    return sim_.PerformanceCounter();
  }

 private:
  sim::SimulatedPlatform& sim_;
  std::uint64_t readings_ = 0;
};

// The log and report of one run on the platform in use.
std::string RunText(bool quick) {
  EstimationContext context;
  context.EnumerateDrives();
  context.m_selectedDrive = 0;
  if (quick) {
    QuickRecord record;
    RunQuickEstimation(context, &record);
  } else {
    RunRecord record;
    RunEstimation(context, &record);
  }
  return context.m_allText;
}

TEST(TraceSteps, AReplaySeesTheClocksOfABusyHost) {
  for (const bool quick : {false, true}) {
    SCOPED_TRACE(quick ? "quick run" : "whole run");
    sim::SimulatedPlatform sim;
    ASSERT_TRUE(sim.AddDrive(0, *sim::FindPreset("5400")));
    BusyHost host(sim);
    // The layers are simulator, busy host, recorder: the recorder sees the clocks with the host's
    // delays already in them.
    RunTrace recording(host, kTraceReads);
    std::string live;
    {
      // The scope takes the recorder out of use before the replay is put in its place.
      PlatformOverride use(recording.recorder());
      // This context only supplies the drive list that Begin needs; RunText makes its own. Begin
      // comes before the run whose steps are to be kept.
      EstimationContext context;
      context.EnumerateDrives();
      recording.Begin(0, context, "/dev/sdq");
      live = RunText(quick);
    }
    const std::string text = recording.Text();
    EXPECT_EQ(text.find("quenvarix-trace 3\n"), 0u);
    // Only the whole run reads the calendar time, so a quick run's trace has no such step.
    EXPECT_EQ(text.find("systime ") != std::string::npos, !quick);

    Trace trace;
    std::string error;
    ASSERT_TRUE(ParseTrace(text, &trace, &error)) << error;
    ReplayPlatform replay(trace);
    EXPECT_EQ(replay.devicePath(), "/dev/sdq");
    PlatformOverride use(replay);
    EXPECT_EQ(RunText(quick), live);
    // An empty mismatch also means the run used up the trace: stopping early would be reported, as
    // the cases of the next test show.
    EXPECT_EQ(replay.Mismatch(), "");
  }
}

const char kHeader[] =
    "quenvarix-trace 3\nfrequency 1000\ncapacity 100\nrotation none\n";

// The header, then `steps`.
std::string WithSteps(const char* steps) {
  std::string text = kHeader;
  text += steps;
  return text;
}

// The trace: a counter reading of 5, a read at 0, a counter reading of 9.
Trace ThreeSteps() {
  Trace trace;
  std::string error;
  // Counter steps are differences from the reading before: 5, then 5 + 4 = 9. EXPECT is used
  // because a function that returns a value cannot hold an ASSERT.
  EXPECT_TRUE(ParseTrace(WithSteps("counter 5\nread 0\ncounter 4\n"),
                         &trace, &error))
      << error;
  return trace;
}

TEST(TraceSteps, EachCallTakesItsStepOrTheRunLeavesTheTrace) {
  const struct {
    const char* calls;  // c: a counter reading, r: a read at 0, R: at 512
    std::vector<std::int64_t> counters;
    const char* mismatch;
  } cases[] = {
      {"crc", {5, 9}, ""},
      {"rcc", {0, 0},
       "read 1 at offset 0 where the trace has a counter reading (line 5)"},
      {"cRc", {5, 5},
       "read 1 is at offset 512 but the trace has offset 0 (line 6)"},
      {"crcc", {5, 9, 9}, "a counter reading is past the end of the trace"},
      {"crcr", {5, 9}, "read 2 at offset 0 is past the end of the trace"},
      {"c", {5},
       "the run made 0 reads and stopped before line 6 of the trace (a read)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.calls);
    ReplayPlatform replay(ThreeSteps());
    const DeviceHandle device =
        replay.OpenDevice("\\\\.\\PhysicalDrive0", kAccessRead, kShareRead, 0);
    ASSERT_NE(device, kInvalidDevice);
    std::vector<std::int64_t> counters;
    alignas(4096) static unsigned char buffer[512];
    for (const char* call = c.calls; *call != '\0'; ++call) {
      if (*call == 'c') {
        counters.push_back(replay.PerformanceCounter());
        continue;
      }
      std::int32_t high = 0;
      // ReadDevice takes no offset, so the position set here is what the replay compares with the
      // trace.
      replay.SetDevicePosition(device, *call == 'r' ? 0 : 512, &high);
      std::uint32_t bytes = 0;
      replay.ReadDevice(device, buffer, 512, &bytes);
    }
    EXPECT_EQ(counters, c.counters);
    EXPECT_EQ(replay.Mismatch(), c.mismatch);
  }
}

// Reads alone, each with its time; the clocks follow the reads.
TEST(TraceSteps, OlderTracesStillSayWhereTheRunLeftThem) {
  // With a time on each read, the counter is the sum of the reads replayed: 1000 after the first,
  // 1000 + 2000 = 3000 after both. A read at the wrong offset or past the end adds nothing. These
  // messages name no line.
  const struct {
    std::vector<std::int32_t> offsets;
    std::int64_t counter;  // after the reads
    const char* mismatch;
  } cases[] = {
      {{0, 512}, 3000, ""},
      {{0}, 1000, "the run made 1 reads, the trace has 2"},
      {{512}, 0, "read 1 is at offset 512 but the trace has offset 0"},
      {{0, 512, 0}, 3000, "read 3 at offset 0 is past the end of the trace"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mismatch);
    Trace trace;
    std::string error;
    ASSERT_TRUE(ParseTrace(
        "quenvarix-trace 1\nfrequency 1000\ncapacity 100\nread 0 1000\nread 512 2000\n",
        &trace, &error))
        << error;
    ReplayPlatform replay(trace);
    const DeviceHandle device =
        replay.OpenDevice("\\\\.\\PhysicalDrive0", kAccessRead, kShareRead, 0);
    alignas(4096) static unsigned char buffer[512];
    for (const std::int32_t offset : c.offsets) {
      std::int32_t high = 0;
      replay.SetDevicePosition(device, offset, &high);
      std::uint32_t bytes = 0;
      replay.ReadDevice(device, buffer, 512, &bytes);
    }
    EXPECT_EQ(replay.PerformanceCounter(), c.counter);
    EXPECT_EQ(replay.Mismatch(), c.mismatch);
  }
}

// The physical block the drive reported comes back from the replay, so a
// run that aligns its reads to it reads as the recorded one did; a trace
// without the line has physical blocks of the logical length.
TEST(TraceSteps, ThePhysicalBlockComesBackAsRecorded) {
  const struct {
    const char* header;
    std::uint32_t logical;
    std::uint32_t physical;
  } cases[] = {
      {"", 512, 512},
      {"physical-block 4096\n", 512, 4096},
      {"block 4096\n", 4096, 4096},
      {"block 4096\nphysical-block 32768\n", 4096, 32768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    const std::string text = std::string("quenvarix-trace 3\nfrequency 1000\n"
                                         "capacity 800\n") +
                             c.header + "rotation none\nread 0\n";
    Trace trace;
    std::string error;
    ASSERT_TRUE(ParseTrace(text, &trace, &error)) << error;
    // The text must come back unchanged, so the writer leaves out the block lines when the lengths
    // are the default 512 and keeps the order block, physical-block, rotation.
    EXPECT_EQ(TraceText(trace), text);
    ReplayPlatform replay(trace);
    PlatformOverride use(replay);
    // Asks through the platform in use, as a run would, rather than looking into the parsed trace.
    const DriveBlocks blocks = GetDriveBlocks(0);
    EXPECT_EQ(blocks.logicalBytes, c.logical);
    EXPECT_EQ(blocks.physicalBytes, c.physical);
  }
  Trace trace;
  std::string error;
  // The two lengths are checked against each other, and the error names the physical-block line,
  // the one that breaks the rule.
  EXPECT_FALSE(ParseTrace("quenvarix-trace 3\nfrequency 1000\ncapacity 800\n"
                          "block 4096\nphysical-block 512\n",
                          &trace, &error));
  EXPECT_EQ(error, "line 5: physical block of 512 bytes is smaller than the "
                   "logical block of 4096");
}

TEST(TraceSteps, EveryClockComesBackAsRecorded) {
  Trace trace;
  std::string error;
  // The tick count is the largest that 32 bits hold. The systime fields run year, month, weekday,
  // day, hour, minute, second, milliseconds, so the 5 is the weekday and the 25 the day.
  const std::string text = WithSteps(
      "tick 4294967295\nmmtime 7\nsystime 2026 12 5 25 15 11 40 123\n"
      "read 0 fail\n");
  ASSERT_TRUE(ParseTrace(text, &trace, &error)) << error;
  EXPECT_EQ(TraceText(trace), text);
  ReplayPlatform replay(trace);
  // The calls must follow the order of the lines, since each one takes the next step of the trace.
  EXPECT_EQ(replay.TickCount(), 4294967295u);
  EXPECT_EQ(replay.MultimediaTime(), 7u);
  const SystemTime time = replay.CurrentSystemTime();
  EXPECT_EQ(time.year, 2026);
  EXPECT_EQ(time.dayOfWeek, 5);
  EXPECT_EQ(time.milliseconds, 123);
  const DeviceHandle device =
      replay.OpenDevice("\\\\.\\PhysicalDrive0", kAccessRead, kShareRead, 0);
  alignas(4096) static unsigned char buffer[512];
  std::uint32_t bytes = 0;
  // The recorded failure comes back as a failed read. No position was set, so this also relies on
  // a newly opened device starting at offset 0.
  EXPECT_FALSE(replay.ReadDevice(device, buffer, 512, &bytes));
  EXPECT_EQ(replay.Mismatch(), "");
}

// Three kinds of fault are covered: values malformed or out of range, header lines given twice,
// and header lines after the first step. The counter limit of 4611686018427387904 (2 to the power
// 62) holds for the sum of the steps: once one step has used it up, the next may only be 0.
TEST(TraceSteps, MalformedStepsAreRefusedWithTheirLine) {
  const struct {
    const char* steps;
    const char* error;
  } cases[] = {
      {"read 0 100", "line 5: bad read outcome '100' (expected 'fail')"},
      {"read -1", "line 5: bad read offset '-1'"},
      {"counter -1", "line 5: bad counter step '-1'"},
      {"counter 4611686018427387905",
       "line 5: counter step must lie between 0 and 4611686018427387904"},
      {"counter 4611686018427387904\ncounter 1",
       "line 6: counter step must lie between 0 and 0"},
      {"tick 4294967296", "line 5: tick count must lie between 0 and 4294967295"},
      {"mmtime x", "line 5: bad multimedia time 'x'"},
      {"systime 2024 13 1 1 0 0 0 0",
       "line 5: systime month must lie between 1 and 12"},
      {"systime 2024 1 7 1 0 0 0 0",
       "line 5: systime weekday must lie between 0 and 6"},
      {"systime 2024 1 1 1 0 0 0", "line 5: bad systime milliseconds ''"},
      {"systime 2024 1 1 1 0 0 0 0 0",
       "line 5: bad systime '2024 1 1 1 0 0 0 0 0' (expected eight fields)"},
      {"counter 1\ncapacity 5",
       "line 6: capacity after the first read or reading"},
      {"device ", "line 5: device path empty or longer than 4095 bytes"},
      {"device /dev/sda\ndevice /dev/sdb", "line 6: a second device line"},
      {"read 0\ndevice /dev/sda", "line 6: device after the first read or reading"},
      {"physical-block 3000",
       "line 5: bad physical block length '3000' (not a power of two)"},
      {"physical-block 2097152",
       "line 5: physical block length must lie between 512 and 1048576"},
      {"physical-block 4096\nphysical-block 4096",
       "line 6: a second physical-block line"},
      {"read 0\nphysical-block 4096",
       "line 6: physical-block after the first read or reading"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    Trace trace;
    std::string error;
    EXPECT_FALSE(ParseTrace(WithSteps(c.steps) + "\n", &trace, &error));
    // Only the start of the message is compared, so the parser may add to it.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  // Clock readings came with the second version.
  Trace trace;
  std::string error;
  // The same line is accepted under version 3, so the refusal comes from the version in the first
  // line.
  EXPECT_FALSE(ParseTrace("quenvarix-trace 1\nfrequency 1000\ncapacity 1\ncounter 5\n",
                          &trace, &error));
  EXPECT_EQ(error, "line 4: unknown item 'counter'");
}

}  // namespace
}  // namespace qv::cli
