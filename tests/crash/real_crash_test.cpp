// Real crashes in a child process that installed the crash handler: the
// report on its standard error and the way the process ended.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/crash/child_process.h"
#include "tests/crash/report_lines.h"

namespace qv {
namespace {

#if defined(_WIN32)
constexpr bool kWindows = true;
constexpr int kBreakpointSignal = 0;  // Windows ends the process by its code
#else
constexpr bool kWindows = false;
// SIGTRAP is a POSIX signal that the standard <csignal> does not promise, so it is named in this
// branch alone; the other signals in the table are standard C.
constexpr int kBreakpointSignal = SIGTRAP;
#endif

// `kind` both tells the child which crash to perform and names the test. `code` is compared with
// the exit code on Windows, `signal` with the ending signal elsewhere, while the report must show
// `codeLine` on both.
struct CrashCase {
  const char* kind;
  std::uint32_t code;
  const char* codeLine;
  const char* detail;  // what the flags line ends with after the address
  int signal;          // Linux: the signal that ends the process
  bool onWindows;
};

void PrintTo(const CrashCase& c, std::ostream* out) { *out << c.kind; }

// Accepts one letter case at a time, since the report prints addresses in upper case and frame
// fields in lower case. Empty text is refused, so a missing field cannot pass.
bool IsHex(const std::string& text, bool upper) {
  if (text.empty()) return false;
  for (const char c : text) {
    const bool letter = upper ? (c >= 'A' && c <= 'F') : (c >= 'a' && c <= 'f');
    if (!letter && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

// Six lower-case hexadecimal fields of at least eight digits.
bool IsFrameLine(const std::string& line) {
  std::size_t fields = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = line.find(' ', start);
    // On the last field `end` is npos, and the huge count that results makes substr take the rest
    // of the line. A doubled or trailing space gives an empty field, which the size check below
    // refuses.
    const std::string field = line.substr(start, end - start);
    if (field.size() < 8 || !IsHex(field, false)) return false;
    ++fields;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return fields == 6;
}

class RealCrashTest : public testing::TestWithParam<CrashCase> {};

TEST_P(RealCrashTest, ReportsOnStandardErrorAndEnds) {
  const CrashCase& c = GetParam();
  // Skipping comes before the child is started, so the crash is not even attempted there.
  if (kWindows && !c.onWindows) GTEST_SKIP() << "not raised on Windows";
  const ChildOutcome outcome = RunCrashChild(c.kind);
  ASSERT_TRUE(outcome.started);
  if (kWindows) {
    EXPECT_EQ(outcome.exitCode, c.code);
  } else {
    EXPECT_EQ(outcome.endSignal, c.signal);
  }

  const std::vector<std::string> lines = ReportLines(outcome.errorOutput);
  // Fixed indexes up to 4 are read below, so a short report must stop the test; the raw output is
  // shown to help find out why.
  ASSERT_GT(lines.size(), 10u) << outcome.errorOutput;
  // With start position 0, rfind can match at the very beginning or not at all, which makes it a
  // test for a prefix.
  EXPECT_EQ(lines[0].rfind("=↓=== Quenvarix Version ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("LogException @ ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], c.codeLine);

  const std::string flagsPrefix = "Flags = 00000000, Address = ";
  ASSERT_EQ(lines[3].rfind(flagsPrefix, 0), 0u) << lines[3];
  const std::string afterAddress = lines[3].substr(flagsPrefix.size());
  // "00401234 writing to 00000010" splits into "00401234" and " writing to 00000010"; the detail
  // keeps its leading space, as in the table. Without a detail there is no space, and npos makes
  // the address run to the line's end.
  const std::size_t addressEnd = afterAddress.find(' ');
  EXPECT_GE(afterAddress.substr(0, addressEnd).size(), 8u) << lines[3];
  EXPECT_TRUE(IsHex(afterAddress.substr(0, addressEnd), true)) << lines[3];
  EXPECT_EQ(addressEnd == std::string::npos ? "" : afterAddress.substr(addressEnd),
            c.detail);

  EXPECT_EQ(lines[4], "-CPU Registers-");
  // The number of register lines differs between processors, so the column headings are searched
  // for instead of expected at a fixed index.
  std::size_t heading = 0;
  while (heading < lines.size() &&
         lines[heading] !=
             "FramePtr ReturnAd Param#1  Param#2  Param#3  Param#4") {
    ++heading;
  }
  // Fails both when the headings were not found and when nothing follows them, so that the line
  // after them can be read.
  ASSERT_LT(heading + 1, lines.size()) << outcome.errorOutput;
  EXPECT_EQ(lines[heading - 1], "-StackBackTrace-");
  EXPECT_TRUE(IsFrameLine(lines[heading + 1])) << lines[heading + 1];
}

INSTANTIATE_TEST_SUITE_P(
    Crashes, RealCrashTest,
    testing::Values(
        CrashCase{"write", 0xC0000005,
                  "ExceptionCode = C0000005 (EXCEPTION_ACCESS_VIOLATION)",
                  " writing to 00000010", SIGSEGV, true},
        CrashCase{"read", 0xC0000005,
                  "ExceptionCode = C0000005 (EXCEPTION_ACCESS_VIOLATION)",
                  " reading from 00000010", SIGSEGV, true},
        CrashCase{"divide", 0xC0000094,
                  "ExceptionCode = C0000094 (EXCEPTION_INT_DIVIDE_BY_ZERO)", "",
                  SIGFPE, true},
        CrashCase{"illegal", 0xC000001D,
                  "ExceptionCode = C000001D (EXCEPTION_ILLEGAL_INSTRUCTION)",
                  "", SIGILL, true},
        CrashCase{"breakpoint", 0x80000003,
                  "ExceptionCode = 80000003 (EXCEPTION_BREAKPOINT)", "",
                  kBreakpointSignal, true},
        // The filter would run on what is left of the overflowed stack.
        CrashCase{"overflow", 0xC00000FD,
                  "ExceptionCode = C00000FD (EXCEPTION_STACK_OVERFLOW)", "",
                  SIGSEGV, false}),
    [](const testing::TestParamInfo<CrashCase>& info) {
      return std::string(info.param.kind);
    });

}  // namespace
}  // namespace qv
