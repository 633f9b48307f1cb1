// The drive's facts in a run: asked once, and a failed capacity question
// printed at every point of the log that needs the capacity, and only there.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "estimate/estimation_context.h"
#include "estimate/estimation_run.h"
#include "estimate/quick_run.h"
#include "platform/diagnostics.h"
#include "platform/sim/drive_presets.h"
#include "platform/sim/simulated_platform.h"
#include "tests/support/platform_override.h"

namespace qv {
namespace {

// Writes the log to the diagnostics' stream as each notice arrives, on the
// worker's thread, so that the stream shows where each diagnostic fell.
class LogIntoStream : public NoticeTarget {
 public:
  LogIntoStream(EstimationContext& context, std::FILE* stream)
      : context_(context), stream_(stream) {}
  bool Post(std::uint32_t, std::uintptr_t, std::intptr_t) override {
    std::string text;
    context_.TakePendingText(text);
    std::fputs(text.c_str(), stream_);
    return true;
  }

 private:
  EstimationContext& context_;
  std::FILE* stream_;
};

std::string LogWithDiagnostics(
    const std::function<void(EstimationContext&)>& run) {
  std::FILE* stream = std::tmpfile();
  EXPECT_NE(stream, nullptr);
  if (stream == nullptr) return "";
  EstimationContext context;
  LogIntoStream target(context, stream);
  context.m_notifyWindow = &target;
  context.m_selectedDrive = 0;
  SendDiagnosticsTo(stream);
  run(context);
  SendDiagnosticsTo(nullptr);
  std::string text(static_cast<std::size_t>(std::ftell(stream)), '\0');
  std::rewind(stream);
  text.resize(std::fread(text.data(), 1, text.size(), stream));
  std::fclose(stream);
  return text;
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

TEST(CapacityDiagnostics, FallWhereTheRunNeedsTheCapacity) {
  const std::string failed = "DeviceIoControlに失敗 1117";
  const struct {
    const char* name;
    std::function<void(EstimationContext&)> run;
    std::vector<std::string> points;  // the log up to each diagnostic
  } cases[] = {
      {"full run",
       [](EstimationContext& c) { RunEstimation(c); },
       {"まずはウォーミングアップ  ： ", "平均アクセスタイム(全体)  ： ",
        "平均アクセスタイム(頭10%) ： ", "内周sustained速度(低精度) ： ",
        "\r\n回転数の推定(内周を使って)--->\r\n"}},
      {"quick run",
       [](EstimationContext& c) { RunQuickEstimation(c, nullptr); },
       {"\r\n回転周期(内周を使って)--->\r\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimulatedPlatform sim;
    PlatformOverride use(sim);
    ASSERT_TRUE(sim.AddDrive(0, *sim::FindPreset("7200")));
    sim.FailCapacityQuery(0, 1117);
    const std::string text = LogWithDiagnostics(c.run);
    EXPECT_EQ(Count(text, failed), static_cast<int>(c.points.size())) << text;
    for (const std::string& point : c.points) {
      EXPECT_EQ(Count(text, point + failed), 1) << point;
    }
  }
}

// Handles with write access are opened only to ask the drive about itself:
// a run opens no more of them than asking its facts once does.
TEST(DriveFactsInARun, AreAskedOnce) {
  const struct {
    const char* name;
    std::function<void(EstimationContext&)> run;
  } cases[] = {
      {"full run", [](EstimationContext& c) { RunEstimation(c); }},
      {"quick run",
       [](EstimationContext& c) { RunQuickEstimation(c, nullptr); }},
  };
  const auto askingOpens = [](const sim::SimulatedPlatform& sim) {
    int count = 0;
    for (const sim::OpenRecord& open : sim.opens()) {
      if (open.access & kAccessWrite) ++count;
    }
    return count;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimulatedPlatform sim;
    PlatformOverride use(sim);
    ASSERT_TRUE(sim.AddDrive(0, *sim::FindPreset("7200")));
    sim.SetRecording(true);
    AskDriveFacts(0, "");
    const int once = askingOpens(sim);
    ASSERT_GT(once, 0);
    sim.ClearRecords();
    EstimationContext context;
    context.m_selectedDrive = 0;
    c.run(context);
    EXPECT_EQ(askingOpens(sim), once);
  }
}

}  // namespace
}  // namespace qv
