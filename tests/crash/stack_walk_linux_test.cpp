// The frame-pointer walk on made-up frame chains laid out on this test's own
// stack: it must follow a sound chain to its end and stop, without reading
// anything, where the chain leaves the stack or turns back.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "crash/crash_report.h"
#include "crash/exception_names.h"
#include "tests/crash/report_lines.h"

namespace qv {
namespace {

constexpr std::uintptr_t kFaultingInstruction = 0x400000;

// Lives on the stack of the test that declares it.
struct FakeStack {
  static constexpr int kWordsPerFrame = 6;
  static constexpr int kFrames = 300;

  std::uintptr_t FrameAddress(int frame) const {
    return reinterpret_cast<std::uintptr_t>(&words[frame * kWordsPerFrame]);
  }

  // Frame i returns to 0x1000 + i and carries 0x100 * i + 1 to + 4 as its
  // parameters; the outermost frame returns to 0.
  void Chain(int count) {
    for (int i = 0; i < count; ++i) {
      std::uintptr_t* frame = &words[i * kWordsPerFrame];
      const bool outermost = i == count - 1;
      frame[0] = outermost ? 0 : FrameAddress(i + 1);
      frame[1] = outermost ? 0 : 0x1000 + i;
      for (int p = 0; p < 4; ++p) frame[2 + p] = 0x100 * i + p + 1;
    }
  }

  ProcessorContext Context(std::uintptr_t framePointer) const {
    ProcessorContext context;
    context.contextFlags = kContextInteger | kContextControl | kContextSegments;
    context.rsp = FrameAddress(0);
    context.rbp = framePointer;
    context.rip = kFaultingInstruction;
    return context;
  }

  alignas(16) std::uintptr_t words[kWordsPerFrame * kFrames] = {};
};

std::string ExpectedFrameLine(const FakeStack& stack, int i, bool outermost) {
  char line[160];
  std::snprintf(line, sizeof line,
                "%08" PRIxPTR " %08" PRIxPTR " %08" PRIxPTR " %08" PRIxPTR
                " %08" PRIxPTR " %08" PRIxPTR,
                stack.FrameAddress(i),
                outermost ? std::uintptr_t{0} : std::uintptr_t(0x1000 + i),
                std::uintptr_t(0x100 * i + 1), std::uintptr_t(0x100 * i + 2),
                std::uintptr_t(0x100 * i + 3), std::uintptr_t(0x100 * i + 4));
  return line;
}

// The lines under the stack section's two headings.
std::vector<std::string> FrameLines(const ProcessorContext& context) {
  ReportBuffer report;
  LogStackTrace(report, &context);
  std::vector<std::string> lines =
      ReportLines(std::string(report.text, report.length));
  EXPECT_GE(lines.size(), 2u);
  lines.erase(lines.begin(), lines.begin() + 2);
  return lines;
}

TEST(StackWalkLinuxTest, FollowsAChainToItsOutermostFrame) {
  FakeStack stack;
  stack.Chain(3);
  EXPECT_EQ(FrameLines(stack.Context(stack.FrameAddress(0))),
            (std::vector<std::string>{ExpectedFrameLine(stack, 0, false),
                                      ExpectedFrameLine(stack, 1, false),
                                      ExpectedFrameLine(stack, 2, true)}));
}

TEST(StackWalkLinuxTest, StopsWhereTheChainTurnsBack) {
  FakeStack stack;
  stack.Chain(3);
  stack.words[FakeStack::kWordsPerFrame] = stack.FrameAddress(0);
  EXPECT_EQ(FrameLines(stack.Context(stack.FrameAddress(0))),
            (std::vector<std::string>{ExpectedFrameLine(stack, 0, false),
                                      ExpectedFrameLine(stack, 1, false)}));
}

TEST(StackWalkLinuxTest, ReadsNothingOutsideTheStack) {
  FakeStack stack;
  stack.Chain(3);
  // A sound-looking chain that is not on the faulting thread's stack.
  auto heap = std::make_unique<FakeStack>();
  heap->Chain(3);
  const struct {
    const char* name;
    std::uintptr_t framePointer;
  } kCases[] = {
      {"heap", heap->FrameAddress(0)},
      {"below the stack pointer", stack.FrameAddress(0) - 64},
      {"misaligned", stack.FrameAddress(0) + 1},
      {"low address", 0x10},
  };
  for (const auto& c : kCases) {
    EXPECT_TRUE(FrameLines(stack.Context(c.framePointer)).empty()) << c.name;
  }
}

TEST(StackWalkLinuxTest, DeepTraceFillsTheReportWithWholeFrameLines) {
  FakeStack stack;
  stack.Chain(FakeStack::kFrames);
  ExceptionRecord record;
  record.exceptionCode = kExceptionStackOverflow;
  record.exceptionAddress = kFaultingInstruction;
  const ProcessorContext context = stack.Context(stack.FrameAddress(0));
  const ExceptionPointers pointers{&record, &context};
  ReportBuffer report;
  BuildCrashReport(report, "0.1.5", &pointers);

  EXPECT_LE(report.length, 4094);
  const std::vector<std::string> lines =
      ReportLines(std::string(report.text, report.length));
  ASSERT_GT(lines.size(), 12u);
  EXPECT_EQ(lines[0], "=↓=== Quenvarix Version 0.1.5 例外レポート =========");
  EXPECT_EQ(lines[2], "ExceptionCode = C00000FD (EXCEPTION_STACK_OVERFLOW)");
  std::size_t first = 0;
  while (first < lines.size() && lines[first] != "-StackBackTrace-") ++first;
  first += 2;
  ASSERT_LT(first, lines.size());
  // The deepest frames and the closing line did not fit.
  const std::size_t frames = lines.size() - first;
  EXPECT_LT(frames, static_cast<std::size_t>(FakeStack::kFrames));
  for (std::size_t i = 0; i < frames; ++i) {
    EXPECT_EQ(lines[first + i],
              ExpectedFrameLine(stack, static_cast<int>(i), false));
  }
}

}  // namespace
}  // namespace qv
