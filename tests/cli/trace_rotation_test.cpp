// The rotation line of a trace: written, read back, and answered by a replay
// just as the drive answered the recorded run.
#include <gtest/gtest.h>

#include <string>

#include "drive/physical_drive.h"
#include "drive/reported_rotation.h"
#include "drive/rotation_requests.h"
#include "tests/support/platform_override.h"
#include "ui/drive_source/replay_platform.h"
#include "ui/drive_source/trace_file.h"

namespace qv::cli {
namespace {

using Kind = ReportedRotation::Kind;

const char kHeader[] = "quenvarix-trace 3\nfrequency 10000000\ncapacity 1000\n";

std::string Written(const Trace& trace) { return TraceText(trace); }

// Each report goes from the struct to text, back through ParseTrace into a replay, and out again
// through QueryReportedRotation.
TEST(TraceRotation, EveryReportSurvivesTheTraceAndTheReplay) {
  const struct {
    ReportedRotation rotation;
    const char* line;
  } cases[] = {
      {{Kind::kRate, 7200, kSourceVpdPage}, "rotation rpm 7200 VPD B1h\n"},
      {{Kind::kRate, 15000, kSourceAtaIdentify},
       "rotation rpm 15000 ATA IDENTIFY word 217\n"},
      {{Kind::kNotReported, 0, kSourceVpdPage}, "rotation not-reported VPD B1h\n"},
      {{Kind::kNotReported, 0, kSourceSeekPenalty},
       "rotation not-reported seek penalty\n"},
      {{Kind::kNonRotating, 0, kSourceAtaIdentify},
       "rotation non-rotating ATA IDENTIFY word 217\n"},
      {{Kind::kNonRotating, 0, kSourceSeekPenalty},
       "rotation non-rotating seek penalty\n"},
      {{}, "rotation none\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Trace trace;
    trace.frequency = 10000000;
    trace.capacityKnown = true;
    // Without this flag the capacity counts as refused, as in the next test.
    trace.capacity = 1000;
    trace.rotation = c.rotation;
    const std::string text = Written(trace);
    EXPECT_EQ(text, std::string(kHeader).append(c.line));

    Trace parsed;
    std::string error;
    ASSERT_TRUE(ParseTrace(text, &parsed, &error)) << error;
    ReplayPlatform replay(parsed);
    // Sends the drive queries to this case's replay until the end of the loop body.
    PlatformOverride use(replay);
    const ReportedRotation answered = QueryReportedRotation(0);
    EXPECT_EQ(answered.kind, c.rotation.kind);
    EXPECT_EQ(answered.rpm, c.rotation.rpm);
    // The source is compared too, since several cases share kind and speed and differ only in
    // where the answer came from.
    EXPECT_EQ(answered.source, c.rotation.source);
  }
}

// A drive that refused its capacity may still have answered page B1h.
TEST(TraceRotation, AFailedCapacityLeavesTheReportAlone) {
  // capacityKnown stays false, so the sector count comes back as 0 and the failure is printed,
  // while the rotation is still answered.
  Trace trace;
  trace.frequency = 10000000;
  trace.rotation = {Kind::kRate, 5400, kSourceVpdPage};
  ReplayPlatform replay(trace);
  PlatformOverride use(replay);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(GetDriveSectorCount(0), 0u);
  // The message must match to the byte, its error number 1 included, so the capture holds nothing
  // but the capacity query.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "DeviceIoControlに失敗 1");
  EXPECT_EQ(QueryReportedRotation(0).rpm, 5400);
}

TEST(TraceRotation, OlderTracesWithoutTheLineReplayAsNoAnswer) {
  Trace parsed;
  std::string error;
  // Here a read line carries its offset and its time, and there is no rotation line to parse.
  const std::string text =
      "quenvarix-trace 1\nfrequency 10000000\ncapacity 1000\nread 0 1000\n";
  ASSERT_TRUE(ParseTrace(text, &parsed, &error)) << error;
  ReplayPlatform replay(parsed);
  PlatformOverride use(replay);
  EXPECT_EQ(QueryReportedRotation(0).kind, Kind::kNoAnswer);
}

// Besides missing parts, this covers a speed from a source that gives none (seek penalty), speeds
// refused for their value (1024, 65535, a negative one), a source in the wrong case, and "none"
// followed by a source.
TEST(TraceRotation, MalformedLinesAreRefusedWithTheirLine) {
  // The text after "rotation ".
  for (const char* rest :
       {"", "rpm", "rpm 7200", "rpm 1024 VPD B1h", "rpm 65535 VPD B1h",
        "rpm -7200 VPD B1h", "rpm 7200 seek penalty", "rpm 7200 SMART",
        "not-reported", "non-rotating vpd b1h", "none VPD B1h",
        "spinning VPD B1h"}) {
    SCOPED_TRACE(rest);
    Trace parsed;
    std::string error;
    std::string text = kHeader;
    text.append("rotation ").append(rest).append("\n");
    EXPECT_FALSE(ParseTrace(text, &parsed, &error));
    // The message quotes the text after "rotation " unchanged, so an empty rest gives empty
    // quotes.
    EXPECT_EQ(error, "line 4: bad rotation '" + std::string(rest) + "'");
  }
}

}  // namespace
}  // namespace qv::cli
