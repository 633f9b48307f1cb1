// CPU cost of the estimation: the analysis of one rotation probe's 4096
// read times, and one whole run on the simulated 7200 rpm drive (its probes,
// the drive model behind every read, the log and the report).
#include <benchmark/benchmark.h>

#include "estimate/estimation_context.h"
#include "estimate/estimation_run.h"
#include "platform/sim/drive_presets.h"
#include "platform/sim/simulated_platform.h"
#include "probe/run_lengths.h"

namespace {

void BM_AnalyseOneProbe(benchmark::State& state) {
  qv::ReadTimes times;
  // A revolution every 20.3 reads: runs of 20 and 21, as a drive gives them.
  for (int i = 0; i < qv::kAnalysisReads; ++i) {
    times.ms[i] = static_cast<int>((i + 1) / 20.3) != static_cast<int>(i / 20.3)
                      ? 1.4
                      : 0.41;
  }
  for (auto _ : state) {
    qv::RotationFigures figures;
    qv::AnalyseRuns(times, 60 * 512, figures);
    benchmark::DoNotOptimize(figures);
  }
}
BENCHMARK(BM_AnalyseOneProbe);

void BM_WholeSimulatedRun(benchmark::State& state) {
  for (auto _ : state) {
    qv::sim::SimulatedPlatform machine;
    machine.AddDrive(0, *qv::sim::FindPreset("7200"));
    qv::UsePlatform(&machine);
    qv::EstimationContext context;
    context.m_selectedDrive = 0;
    qv::RunEstimation(context);
    qv::UsePlatform(nullptr);
    benchmark::DoNotOptimize(context.m_resultText.data());
  }
}
BENCHMARK(BM_WholeSimulatedRun)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
