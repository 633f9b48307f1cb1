// CPU cost of analysing one rotation probe's 4096 read times.
#include <benchmark/benchmark.h>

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
    qv::AnalyseRuns(times, 60, figures);
    benchmark::DoNotOptimize(figures);
  }
}
BENCHMARK(BM_AnalyseOneProbe);

}  // namespace

BENCHMARK_MAIN();
