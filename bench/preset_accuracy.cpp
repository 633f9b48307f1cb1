// How close the estimates come to the truth on every simulated preset: the
// rotation probe's worst stride per zone, each sweep's central value, and a
// whole run's combined speed; then the inner zone's rates against the
// model's. Prints two tables; asserts nothing.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "estimate/estimation_context.h"
#include "estimate/estimation_run.h"
#include "platform/sim/drive_presets.h"
#include "platform/sim/simulated_platform.h"
#include "probe/rotation_probe.h"
#include "ui/cli/json_result.h"

namespace {

double RelativeError(double value, double truth) { return value / truth - 1; }

// The worst relative error of single probes over the stride range that a
// sweep of this zone takes, walking the zone as the sweep does.
double WorstStrideError(const qv::RunRecord& run, const qv::sim::DriveModel& model,
                        bool outer) {
  qv::sim::SimulatedPlatform machine;
  machine.AddDrive(0, model);
  qv::UsePlatform(&machine);
  const qv::ZoneStrides& strides = outer ? run.outerStrides : run.innerStrides;
  std::int64_t position =
      outer ? 0 : static_cast<std::int64_t>(qv::sim::SectorCount(model)) * 512;
  double worst = 0;
  for (int i = 0; i < strides.count; ++i) {
    double acc, b, s, mb, ms;
    const double rpm =
        qv::ProbeRotation(qv::AskDriveFacts(0, ""), strides.stride[i].step, acc,
                          position, b, s, mb, ms, outer);
    const double error = RelativeError(rpm, qv::sim::TrueRpm(model));
    if (std::fabs(error) > std::fabs(worst)) worst = error;
  }
  qv::UsePlatform(nullptr);
  return worst;
}

}  // namespace

// The inner zone of one run: the low-precision rate against the streaming
// rate and the typical burst against the media rate, in MB/s.
std::string InnerRatesLine(const qv::RunRecord& run,
                           const qv::sim::DriveModel& model) {
  const auto& m = run.measurements;
  const int last = static_cast<int>(model.zones.size()) - 1;
  const double streaming = qv::sim::StreamingRate(model, last) / 1e6;
  const double media = qv::sim::InnerMediaRate(model) / 1e6;
  char line[160];
  std::snprintf(line, sizeof line,
                "%-8s %4d / %6.1f (%+.2f%%) | %5.1f / %6.1f (%+.2f%%)\n",
                model.name.c_str(), m.innerRate, streaming,
                100 * RelativeError(m.innerRate, streaming),
                m.inner.typicalBurst, media,
                100 * RelativeError(m.inner.typicalBurst, media));
  return line;
}

int main() {
  std::vector<std::string> innerRates;
  std::printf("%-8s %8s | %-22s | %-22s | %-18s\n", "preset", "true",
              "worst stride out / in", "sweep centre out / in", "run");
  for (const qv::sim::DriveModel& model : qv::sim::Presets()) {
    qv::sim::SimulatedPlatform machine;
    machine.AddDrive(0, model);
    qv::UsePlatform(&machine);
    qv::EstimationContext context;
    context.m_selectedDrive = 0;
    qv::RunRecord run;
    qv::RunEstimation(context, &run);
    qv::UsePlatform(nullptr);
    const auto& m = run.measurements;
    const int combined = qv::cli::CombinedRpm(m.outerSpeed, m.innerSpeed);
    const double truth = qv::sim::TrueRpm(model);
    if (truth == 0) {
      std::printf("%-8s %8s | %-22s | %5d / %-14d | %s%s\n", model.name.c_str(),
                  "-", "-", m.outerSpeed, m.innerSpeed,
                  run.facts.verdict.text.c_str(), run.facts.verdict.label);
      continue;
    }
    std::printf("%-8s %8.2f | %+8.4f%% / %+8.4f%% | %5d / %5d (%+.3f%%) | %d rpm (%+.3f%%)%s\n",
                model.name.c_str(), truth,
                100 * WorstStrideError(run, model, true),
                100 * WorstStrideError(run, model, false), m.outerSpeed,
                m.innerSpeed,
                100 * std::max(std::fabs(RelativeError(m.outerSpeed, truth)),
                               std::fabs(RelativeError(m.innerSpeed, truth))),
                combined, 100 * RelativeError(combined, truth),
                run.facts.verdict.label);
    innerRates.push_back(InnerRatesLine(run, model));
  }
  std::printf("\n%-8s %-27s | %s\n", "preset",
              "inner rate / streaming MB/s", "inner burst / media MB/s");
  for (const std::string& line : innerRates) std::printf("%s", line.c_str());
}
