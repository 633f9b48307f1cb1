// The second opinion across the method's domain and beyond it: for every
// preset and every model in bench/models, the report's speed beside the
// period analysis of the full run and of the quick run, with the simulated
// drive's own seconds for each, and those of the probes a full run added
// after its report. Prints a table and the targets; asserts
// nothing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "estimate/estimation_context.h"
#include "estimate/estimation_run.h"
#include "estimate/quick_run.h"
#include "platform/sim/drive_presets.h"
#include "platform/sim/model_file.h"
#include "platform/sim/simulated_platform.h"

namespace {

// One drive to measure, with the name shown in its table row. `preset` decides which of the two
// slowest-quick-run maxima the drive counts towards, since each has its own target.
struct Named {
  std::string name;
  qv::sim::DriveModel model;
  bool preset;
};

// Presets come first, in their own order, then the .json models of `folder` sorted by path. A
// folder that cannot be opened makes directory_iterator throw, and nothing here catches it.
std::vector<Named> Models(const std::string& folder) {
  std::vector<Named> models;
  for (const qv::sim::DriveModel& preset : qv::sim::Presets()) {
    models.push_back({preset.name, preset, true});
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  // Directory iteration has no specified order; sorting keeps the rows in the same place from one
  // run to the next.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    qv::sim::DriveModel model;
    std::string error;
    // A model that does not load costs only its own row. The message goes to stderr, so the table
    // on stdout stays intact.
    if (!qv::sim::LoadDriveModel(file.string(), &model, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      continue;
    }
    models.push_back({file.stem().string(), model, false});
  }
  return models;
}

struct Outcome {
  qv::RunRecord full;
  double fullSeconds = 0;
  qv::QuickRecord quick;
  double quickSeconds = 0;
};

// Runs `run` on the context of a fresh machine with the model as drive 0 and
// returns the simulated drive's seconds it took.
template <typename Run>
double DriveSeconds(const qv::sim::DriveModel& model, Run run) {
  qv::sim::SimulatedPlatform machine;
  machine.AddDrive(0, model);
  // The platform is set globally by pointer, so it has to be in place before `run` starts and
  // withdrawn before `machine` goes out of scope, or the pointer would dangle.
  qv::UsePlatform(&machine);
  qv::EstimationContext context;
  context.m_selectedDrive = 0;
  run(context);
  qv::UsePlatform(nullptr);
  // This is the simulated clock, not the time the bench itself takes, so the speed of the host
  // does not enter into it.
  return static_cast<double>(machine.VirtualTime()) / qv::sim::kTicksPerSecond;
}

// The full and the quick run each get their own machine and context, so neither starts from the
// clock or the results of the other.
Outcome Measure(const qv::sim::DriveModel& model) {
  Outcome o;
  o.fullSeconds = DriveSeconds(model, [&o](qv::EstimationContext& context) {
    qv::RunEstimation(context, &o.full);
  });
  o.quickSeconds = DriveSeconds(model, [&o](qv::EstimationContext& context) {
    qv::RunQuickEstimation(context, &o.quick);
  });
  return o;
}

// Relative error in percent, or NaN without a number.
double ErrorPercent(double rpm, double truth) {
  // The sign is kept: 7207.2 against a true 7200 gives +0.1. A zero on either side, an
  // undetermined period or a drive without rotation, gives NaN, which callers must test for.
  return rpm > 0 && truth > 0 ? (rpm / truth - 1) * 100 : NAN;
}

std::string Rpm(double rpm) {
  char text[32];
  if (rpm > 0) {
    std::snprintf(text, sizeof text, "%.1f", rpm);
  } else {
    std::snprintf(text, sizeof text, "n/d");
  }
  return text;
}

std::string Percent(double percent) {
  char text[32];
  if (std::isnan(percent)) return "-";
  std::snprintf(text, sizeof text, "%+.4f%%", percent);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : QV_BENCH_MODELS;
  std::printf("| model | true rpm | report | period rpm | error | verdict | "
              "full run s | added s | quick s | quick rpm | quick error |\n"
              "|---|---|---|---|---|---|---|---|---|---|---|\n");
  double worstFull = 0;
  double worstQuick = 0;
  double slowestQuickPreset = 0;
  double slowestQuickModel = 0;
  double slowestAdded = 0;
  int missedDoubts = 0;
  int wrongNumbers = 0;
  for (const Named& n : Models(folder)) {
    const Outcome o = Measure(n.model);
    const double truth = qv::sim::TrueRpm(n.model);
    const qv::SecondOpinion& full = o.full.second;
    const double quickRpm = o.quick.second.period.rpm;
    const double fullError = ErrorPercent(full.period.rpm, truth);
    const double quickError = ErrorPercent(quickRpm, truth);
    const std::string report =
        o.full.reported ? o.full.facts.verdict.text + o.full.facts.verdict.label
                        : "(no report)";
    // The dash stays when no probes were added. An attempt that failed still shows its seconds,
    // because it used drive time too.
    char added[32] = "-";
    if (full.added.probes > 0 || full.added.failed) {
      std::snprintf(added, sizeof added, "%.1f", full.added.driveSeconds);
      slowestAdded = std::max(slowestAdded, full.added.driveSeconds);
    }
    // The strings made by Rpm and Percent live until the end of this whole statement, so their
    // c_str() pointers hold for the call.
    std::printf("| %s | %s | %s | %s | %s | %s | %.1f | %s | %.1f | %s | %s |\n",
                n.name.c_str(), truth > 0 ? Rpm(truth).c_str() : "-",
                report.c_str(), Rpm(full.period.rpm).c_str(),
                Percent(fullError).c_str(), qv::VerdictName(full.verdict),
                o.fullSeconds, added, o.quickSeconds, Rpm(quickRpm).c_str(),
                Percent(quickError).c_str());
    // Full and quick count separately: errors of 2% and -3% on one model add two.
    for (const double e : {fullError, quickError}) {
      if (std::isnan(e)) continue;
      if (std::fabs(e) > 1) ++wrongNumbers;
    }
    // Undetermined periods are left out of the worst errors; on a rotating drive they show up in
    // `wrongNumbers` instead.
    if (!std::isnan(fullError)) worstFull = std::max(worstFull, std::fabs(fullError));
    if (!std::isnan(quickError)) worstQuick = std::max(worstQuick, std::fabs(quickError));
    if (truth > 0 && (std::isnan(fullError) || std::isnan(quickError))) ++wrongNumbers;
    const double reportError = ErrorPercent(full.reportRpm, truth);
    // A report without a speed gives NaN and is treated like one more than 1% off: it counts as
    // missed unless the verdict is kReportDoubtful.
    if (truth > 0 && (std::isnan(reportError) || std::fabs(reportError) > 1) &&
        full.verdict != qv::Verdict::kReportDoubtful) {
      ++missedDoubts;
    }
    // The reference picks the maximum to update, so one line serves both groups.
    double& slowest = n.preset ? slowestQuickPreset : slowestQuickModel;
    slowest = std::max(slowest, o.quickSeconds);
  }
  std::printf("\nworst period error: full %.4f%%, quick %.4f%% (target 0.1%%)\n",
              worstFull, worstQuick);
  std::printf("rotating drives without a period, or a period more than 1%% off: %d "
              "(target 0)\n", wrongNumbers);
  std::printf("reports more than 1%% off or failed without report-doubtful: %d "
              "(target 0)\n", missedDoubts);
  std::printf("slowest quick run: presets %.1f s (target 10), models %.1f s "
              "(target 30)\n", slowestQuickPreset, slowestQuickModel);
  std::printf("slowest probes added after a report: %.1f s of drive time\n",
              slowestAdded);
}
