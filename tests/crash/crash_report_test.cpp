/*
 * Checks the wording of crash reports built inside the test process from hand-made records and
 * register sets, so nothing has to crash. BuildReport lets BuildCrashReport fill a local
 * ReportBuffer and hands the counted text to ReportLines, and the tests compare the resulting
 * lines by position or as a whole list. The record cases pass a null context to keep register
 * values out of the picture, while the register test calls LogRegisters directly and varies the
 * context flags. Register values and their expected text come in a 32-bit and a 64-bit set, picked
 * at compile time, and the two must be changed together.
 */
#include "crash/crash_report.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "crash/exception_names.h"
#include "tests/crash/report_lines.h"

namespace qv {
namespace {

// Parentheses matter here: they ask for 53 hyphens, whereas braces would make a two-character
// string from the codes 53 and '-'.
const std::string kClosingLine(53, '-');

// The second line of a report holds an address that may differ between builds and runs, so the
// expected text is made from this process's own LogException. Eight digits is the minimum width; a
// 64-bit address may take more.
std::string LogExceptionLine() {
  char line[64];
  std::snprintf(line, sizeof line, "LogException @ %08" PRIXPTR,
                reinterpret_cast<std::uintptr_t>(&LogException));
  return line;
}

// `pointers` may be null, which is itself one of the cases under test.
std::vector<std::string> BuildReport(const ExceptionPointers* pointers,
                                     const char* version = "0.1.5") {
  ReportBuffer report;
  BuildCrashReport(report, version, pointers);
  // Copying by length instead of up to the terminator keeps a stray NUL inside the report visible
  // to the comparisons.
  return ReportLines(std::string(report.text, report.length));
}

// Five is a minimum width, not a limit: "1.0" gets two spaces in front, while the nine characters
// of "10.20.300" are kept whole and push the rest of the line to the right.
TEST(CrashReportTest, HeaderRightAlignsTheVersionInFiveCharacters) {
  const struct {
    const char* version;
    const char* header;
  } kCases[] = {
      {"0.1.5", "=↓=== Quenvarix Version 0.1.5 例外レポート ========="},
      {"1.0", "=↓=== Quenvarix Version   1.0 例外レポート ========="},
      {"10.20.300", "=↓=== Quenvarix Version 10.20.300 例外レポート ========="},
  };
  for (const auto& c : kCases) {
    const std::vector<std::string> lines = BuildReport(nullptr, c.version);
    // Calling front() on an empty vector is undefined, so the test has to stop here if no line
    // came back.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), c.header);
  }
}

// Either null leaves a report of four lines: the two opening lines, one message naming what is
// null, and the closing line.
TEST(CrashReportTest, NullPointersOrRecordGoStraightToTheClosingLine) {
  EXPECT_EQ(BuildReport(nullptr),
            (std::vector<std::string>{
                "=↓=== Quenvarix Version 0.1.5 例外レポート =========",
                LogExceptionLine(), "LPEXCEPTION_POINTERS == NULL",
                kClosingLine}));

  ProcessorContext context;
  // The context is present with every register group flagged, so the absence of register lines
  // shows that the null record alone ends the report.
  context.contextFlags = kContextInteger | kContextControl | kContextSegments;
  const ExceptionPointers noRecord{nullptr, &context};
  EXPECT_EQ(BuildReport(&noRecord),
            (std::vector<std::string>{
                "=↓=== Quenvarix Version 0.1.5 例外レポート =========",
                LogExceptionLine(), "PEXCEPTION_RECORD == NULL",
                kClosingLine}));
}

// The record's own two lines still appear in full. What depends on the context is left out, so the
// closing line follows the column headings directly.
TEST(CrashReportTest, NullContextGivesTheSectionHeadingsOnly) {
  ExceptionRecord record;
  record.exceptionCode = kExceptionIntDivideByZero;
  record.exceptionAddress = 0x00401234;
  const ExceptionPointers pointers{&record, nullptr};
  EXPECT_EQ(BuildReport(&pointers),
            (std::vector<std::string>{
                "=↓=== Quenvarix Version 0.1.5 例外レポート =========",
                LogExceptionLine(),
                "ExceptionCode = C0000094 (EXCEPTION_INT_DIVIDE_BY_ZERO)",
                "Flags = 00000000, Address = 00401234", "-CPU Registers-",
                "-StackBackTrace-",
                "FramePtr ReturnAd Param#1  Param#2  Param#3  Param#4",
                kClosingLine}));
}

// One exception record and the two lines it must produce. For an access violation `information0`
// is the kind of access: 0 for a read, 1 for a write, 8 for an execution.
struct RecordCase {
  const char* name;
  std::uint32_t code;
  std::uint32_t flags;
  std::uint32_t numberParameters;
  std::uintptr_t information0;
  const char* codeLine;
  const char* flagsLine;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the case's name in its
// messages instead of a dump of the struct's bytes.
void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }

class CrashReportRecordTest : public testing::TestWithParam<RecordCase> {};

TEST_P(CrashReportRecordTest, CodeLineAndFlagsLine) {
  const RecordCase& c = GetParam();
  ExceptionRecord record;
  record.exceptionCode = c.code;
  record.exceptionFlags = c.flags;
  record.exceptionAddress = 0x00401234;
  record.numberParameters = c.numberParameters;
  record.exceptionInformation[0] = c.information0;
  // The accessed address is the same in each case, even where the record announces fewer than two
  // parameters, so whether it gets printed depends on the code, the count and the kind of access.
  record.exceptionInformation[1] = 0x00000010;
  const ExceptionPointers pointers{&record, nullptr};
  const std::vector<std::string> lines = BuildReport(&pointers);
  // Indexes 2 and 3 are read next, after the header and the LogException line, so fewer than four
  // lines must end the test.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[2], c.codeLine);
  EXPECT_EQ(lines[3], c.flagsLine);
}

// The text after the address needs three things at once: code C0000005, two parameters, and access
// kind 0 or 1. OneParameterOnly and DetailOnlyForAccessViolations each change one thing from
// WriteAccess and lose the text; ExecuteAccess loses it through its kind, 8.
INSTANTIATE_TEST_SUITE_P(
    Records, CrashReportRecordTest,
    testing::Values(
        RecordCase{"WriteAccess", 0xC0000005, 0, 2, 1,
                   "ExceptionCode = C0000005 (EXCEPTION_ACCESS_VIOLATION)",
                   "Flags = 00000000, Address = 00401234 writing to 00000010"},
        RecordCase{
            "ReadAccess", 0xC0000005, 0, 2, 0,
            "ExceptionCode = C0000005 (EXCEPTION_ACCESS_VIOLATION)",
            "Flags = 00000000, Address = 00401234 reading from 00000010"},
        RecordCase{"ExecuteAccess", 0xC0000005, 0, 2, 8,
                   "ExceptionCode = C0000005 (EXCEPTION_ACCESS_VIOLATION)",
                   "Flags = 00000000, Address = 00401234"},
        RecordCase{"OneParameterOnly", 0xC0000005, 0, 1, 1,
                   "ExceptionCode = C0000005 (EXCEPTION_ACCESS_VIOLATION)",
                   "Flags = 00000000, Address = 00401234"},
        RecordCase{"DetailOnlyForAccessViolations", 0xC00000FD, 0, 2, 1,
                   "ExceptionCode = C00000FD (EXCEPTION_STACK_OVERFLOW)",
                   "Flags = 00000000, Address = 00401234"},
        RecordCase{"UnknownCode", 0xE06D7363, 1, 0, 0,
                   "ExceptionCode = E06D7363 (unknown)",
                   "Flags = 00000001, Address = 00401234"},
        RecordCase{"LastRowOfTheTable", 0xC000013A, 0, 0, 0,
                   "ExceptionCode = C000013A (CONTROL_C_EXIT)",
                   "Flags = 00000000, Address = 00401234"}),
    [](const testing::TestParamInfo<RecordCase>& info) {
      // The name becomes part of the test's name, so it must be unique within the list and made of
      // letters, digits and underscores.
      return std::string(info.param.name);
    });

// Distinct values in every register, so a line that shows the wrong one
// stands out.
ProcessorContext NumberedContext(std::uint32_t flags) {
  ProcessorContext c;
  c.contextFlags = flags;
#if defined(__i386__)
  c.eax = 0xA0000001, c.ebx = 0xA0000002, c.ecx = 0xA0000003;
  c.edx = 0xA0000004, c.edi = 0xA0000005, c.esi = 0xA0000006;
  c.ebp = 0x0012FF80, c.eip = 0x00401234, c.segCs = 0x1B;
  c.eflags = 0x00010246, c.esp = 0x0012FF70, c.segSs = 0x23;
  c.segGs = 0x2B, c.segFs = 0x3B, c.segEs = 0x23, c.segDs = 0x24;
#else
  c.rax = 0xA000000000000001, c.rbx = 0xA000000000000002;
  c.rcx = 0xA000000000000003, c.rdx = 0xA000000000000004;
  c.rdi = 0xA000000000000005, c.rsi = 0xA000000000000006;
  c.r8 = 8, c.r9 = 9, c.r10 = 10, c.r11 = 11;
  c.r12 = 12, c.r13 = 13, c.r14 = 14, c.r15 = 15;
  c.rbp = 0x00007FFD00001000, c.rip = 0x0000555500001234, c.segCs = 0x33;
  c.eflags = 0x00010246, c.rsp = 0x00007FFD00000FF0, c.segSs = 0x2B;
  c.segGs = 0x0, c.segFs = 0x0;
#endif
  return c;
}

#if defined(__i386__)
const std::vector<std::string> kIntegerLines = {
    "EAX=A0000001, EBX=A0000002, ECX=A0000003, EDX=A0000004, EDI=A0000005, "
    "ESI=A0000006"};
// Segment registers are printed with eight digits in the 32-bit report, but with four in the
// 64-bit one.
const std::string kControlLine =
    "EBP=0012FF80, EIP=00401234, ECS=0000001B, EFLAG=00010246, "
    "ESP=0012FF70, ESS=00000023";
const std::string kSegmentLine =
    "EGS=0000002B, EFS=0000003B, EES=00000023, EDS=00000024";
constexpr std::uint32_t kProcessorBit = 0x00010000;
#else
// The 64-bit integer registers fill two report lines where the 32-bit ones fill one, which is why
// this group is a vector and the others are single strings.
const std::vector<std::string> kIntegerLines = {
    "RAX=A000000000000001, RBX=A000000000000002, RCX=A000000000000003, "
    "RDX=A000000000000004, RDI=A000000000000005, RSI=A000000000000006",
    "R8=0000000000000008, R9=0000000000000009, R10=000000000000000A, "
    "R11=000000000000000B, R12=000000000000000C, R13=000000000000000D, "
    "R14=000000000000000E, R15=000000000000000F"};
const std::string kControlLine =
    "RBP=00007FFD00001000, RIP=0000555500001234, CS=0033, RFLAGS=00010246, "
    "RSP=00007FFD00000FF0, SS=002B";
const std::string kSegmentLine = "GS=0000, FS=0000";
constexpr std::uint32_t kProcessorBit = 0x00100000;
#endif

// Whatever order the flags are combined in, the groups appear as integer, control, segments. The
// last two cases split the flags into the processor's bit alone and all the others without it, and
// neither part prints a register.
TEST(CrashReportTest, RegisterLinesFollowTheContextFlags) {
  std::vector<std::string> all = kIntegerLines;
  all.push_back(kControlLine);
  all.push_back(kSegmentLine);
  const struct {
    std::uint32_t flags;
    std::vector<std::string> lines;
  } kCases[] = {
      {kContextInteger | kContextControl | kContextSegments, all},
      {kContextInteger, kIntegerLines},
      {kContextControl, {kControlLine}},
      {kContextSegments, {kSegmentLine}},
      // A group needs all its bits, the processor's own among them.
      {kProcessorBit, {}},
      {(kContextInteger | kContextControl | kContextSegments) & ~kProcessorBit,
       {}},
  };
  for (const auto& c : kCases) {
    const ProcessorContext context = NumberedContext(c.flags);
    ReportBuffer report;
    LogRegisters(report, &context);
    // The heading is expected in every case, even where no group qualifies.
    std::vector<std::string> expected{"-CPU Registers-"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(ReportLines(std::string(report.text, report.length)), expected)
        << std::hex << c.flags;
  }
}

}  // namespace
}  // namespace qv
