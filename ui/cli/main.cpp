// quenvarix-cli: the estimation on a terminal, scriptable.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "crash/crash_handler.h"
#include "drive/physical_drive.h"
#include "drive/reported_rotation.h"
#include "estimate/estimation_context.h"
#include "platform/console.h"
#include "platform/diagnostics.h"
#include "platform/display_text.h"
#include "platform/file_system.h"
#include "platform/program_arguments.h"
#include "platform/version.h"
#include "ui/cli/cli_options.h"
#include "ui/cli/device_setup.h"
#include "ui/cli/drive_list.h"
#include "ui/cli/drive_open_problem.h"
#include "ui/cli/drive_setup.h"
#include "ui/cli/every_drive.h"
#include "ui/cli/json_result.h"
#include "ui/cli/live_log.h"
#include "ui/cli/output_files.h"
#include "ui/cli/profile_output.h"
#include "ui/cli/prometheus_metrics.h"
#include "ui/drive_source/drive_source.h"
#include "ui/drive_source/replay_platform.h"
#include "ui/cli/run_trace.h"
#include "ui/cli/second_opinion_json.h"
#include "ui/plot/profile_picture.h"
#include "ui/plot/run_picture.h"

namespace qv::cli {
namespace {

constexpr int kExitReport = 0;
constexpr int kExitRunFailed = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitNoPermission = 3;
constexpr int kExitOutputFailed = 4;

// One line on standard error; paths and file contents in it are shown
// safely.
int Complain(const std::string& message, int status) {
  std::fprintf(stderr, "quenvarix-cli: %s\n", DisplayText(message).c_str());
  return status;
}

int BadInput(const std::string& message) {
  return Complain(message, kExitBadInput);
}

// Why a drive cannot be opened: 0 when it opens.
std::uint32_t OpenError(int drive) {
  const DeviceHandle device = OpenDriveForReading(drive);
  if (device == kInvalidDevice) return Os().LastError();
  CloseDrive(device);
  return 0;
}

// The device path of drive `drive` of this run ("/dev/sda"), or empty.
std::string DevicePath(const CliOptions& options, int drive) {
  if (options.source == DriveSource::kDevice) return options.device;
  if (options.source != DriveSource::kPhysical) return {};
  const std::vector<std::string> paths = PhysicalDrivePaths();
  return static_cast<std::size_t>(drive) < paths.size() ? paths[drive] : "";
}

// How the user knows drive `drive` of this run: its device path where it
// has one.
std::string DriveName(const CliOptions& options, int drive) {
  const std::string path = DevicePath(options, drive);
  const std::string number =
      " (number " + std::to_string(drive + 1) + " in --list)";
  switch (options.source) {
    case DriveSource::kDevice:
      return path;
    case DriveSource::kSimulated:
      return "the simulated drive";
    case DriveSource::kReplay:
      return "the drive of the trace";
    case DriveSource::kPhysical:
      break;
  }
  if (!path.empty()) return path + number;
  return "physical drive " + std::to_string(drive) + number;
}

// Opens the drive once before the run so that a missing drive or a missing
// right ends here with a clear line, not as a failed run. `context` names
// what the line is about ("no drives listed: ").
int CheckDriveOpens(const CliOptions& options, int drive,
                    const std::string& context) {
  const std::uint32_t error = OpenError(drive);
  if (error == 0) return kExitReport;
  if (options.source == DriveSource::kPhysical && drive == 0 &&
      error == kErrorFileNotFound && PhysicalDrivePaths().empty()) {
    return BadInput(context + "the system shows no drive that can be measured");
  }
  const OpenProblem problem =
      DescribeOpenProblem(DriveName(options, drive), error, Os().UserMayOpenDrives());
  return Complain(context + problem.line,
                  problem.noPermission ? kExitNoPermission : kExitBadInput);
}

// --help, --presets and --version need no drive: their answer, else none.
std::optional<int> AnswerWithoutDrive(const CliOptions& options) {
  if (options.help) {
    std::fputs(kCliUsage, stdout);
    return kExitReport;
  }
  if (options.presets) {
    std::fputs(PresetListText().c_str(), stdout);
    return kExitReport;
  }
  if (options.version) {
    std::printf("quenvarix-cli %s\n", GetVersionString());
    return kExitReport;
  }
  return std::nullopt;
}

bool JsonToStandardOutput(const CliOptions& options) {
  return options.jsonPath == "-";
}

// The files that the options name, each checked and created before the
// first read; null where an output is not asked for.
struct ReservedOutputs {
  PendingFile* json = nullptr;
  PendingFile* record = nullptr;
  PendingFile* plot = nullptr;
  PendingFile* prometheus = nullptr;
  PendingFile* csv = nullptr;
};

bool ReserveOutputs(const CliOptions& options, OutputFiles& outputs,
                    ReservedOutputs* reserved, std::string* error) {
  if (!options.jsonPath.empty() && !JsonToStandardOutput(options) &&
      (reserved->json = outputs.Reserve("--json", options.jsonPath, error)) == nullptr) {
    return false;
  }
  if (!options.recordPath.empty() &&
      (reserved->record = outputs.Reserve("--record", options.recordPath, error)) == nullptr) {
    return false;
  }
  if (!options.plotPath.empty() &&
      (reserved->plot = outputs.Reserve("--plot", options.plotPath, error)) == nullptr) {
    return false;
  }
  if (!options.csvPath.empty() &&
      (reserved->csv = outputs.Reserve("--csv", options.csvPath, error)) == nullptr) {
    return false;
  }
  return options.prometheusPath.empty() ||
         (reserved->prometheus = outputs.Reserve("--prometheus", options.prometheusPath,
                                                 error)) != nullptr;
}

// The platform that every drive call goes to, for as long as this lives.
class PlatformInUse {
 public:
  explicit PlatformInUse(Platform* platform) { UsePlatform(platform); }
  ~PlatformInUse() { UsePlatform(nullptr); }
  PlatformInUse(const PlatformInUse&) = delete;
  PlatformInUse& operator=(const PlatformInUse&) = delete;
};

// --list: the drives of the context, and why there are none.
int ListDrives(const CliOptions& options, const EstimationContext& context) {
  // Real drives carry the path that --device takes.
  const std::vector<std::string> paths =
      options.source == DriveSource::kPhysical ? PhysicalDrivePaths()
      : options.source == DriveSource::kDevice ? std::vector<std::string>{options.device}
                                               : std::vector<std::string>();
  std::fputs(DriveListText(context, paths).c_str(), stdout);
  if (options.source == DriveSource::kPhysical) {
    std::fputs(LeftOutDevicesText().c_str(), stderr);
  }
  // The list ends at the first drive that does not answer; when that is
  // the first one, say why, and end as a run on it would.
  return context.m_driveCount == 0
             ? CheckDriveOpens(options, 0, "no drives listed: ")
             : kExitReport;
}

// 0 when every drive was measured or skipped on purpose, 3 when none of the
// others opened for want of rights, else 1; with no drive, as an empty list.
int EveryDriveStatus(const EveryDriveResult& all, int driveCount) {
  if (driveCount == 0) {
    return OpenError(0) == kErrorAccessDenied ? kExitNoPermission : kExitRunFailed;
  }
  if (all.notMeasured == 0) return kExitReport;
  const bool noneOpened = all.denied == driveCount - all.skipped;
  return noneOpened ? kExitNoPermission : kExitRunFailed;
}

// --all: every drive of the context measured, then the JSON and the metrics
// of them all written.
int MeasureEveryDriveAndWrite(const CliOptions& options,
                              const EstimationContext& context,
                              const ReservedOutputs& reserved,
                              const char* version, std::string* error) {
  std::FILE* log = JsonToStandardOutput(options) ? stderr : stdout;
  const EveryDriveResult all = MeasureEveryDrive(
      context, DeviceNames(options, context.m_driveCount),
      {options.quick, options.includeNonRotating, version}, log);
  if (context.m_driveCount == 0) CheckDriveOpens(options, 0, "no drives listed: ");
  const std::string json = JsonText(all.results);
  if (JsonToStandardOutput(options)) {
    std::fputs(json.c_str(), stdout);
  } else if (reserved.json != nullptr &&
             !FinishOutput(*reserved.json, "--json " + options.jsonPath, json, error)) {
    return Complain(*error, kExitOutputFailed);
  }
  if (reserved.prometheus != nullptr &&
      !FinishOutput(*reserved.prometheus, "--prometheus " + options.prometheusPath,
                    PrometheusText(all.metrics), error)) {
    return Complain(*error, kExitOutputFailed);
  }
  return EveryDriveStatus(all, context.m_driveCount);
}

// What the run found: the full run's record, the quick run's or the
// profile's, and how long it took by the counter.
struct RunResults {
  bool quick = false;
  bool profile = false;
  RunRecord full;
  QuickRecord brief;
  ProfileRecord surface;
  double seconds = 0;

  bool reported() const {
    return profile ? surface.done : quick ? brief.done : full.reported;
  }
};

// The run on the context's drive, its progress log printed as it grows: on
// standard error when the JSON takes standard output.
void Measure(const CliOptions& options, const ProfileOptions& profile,
             EstimationContext& context, RunResults* results) {
  std::FILE* log = JsonToStandardOutput(options) ? stderr : stdout;
  results->quick = options.quick;
  results->profile = options.profile;
  const double start = CounterSeconds();
  if (options.profile) {
    RunProfileWithLiveLog(context, profile, &results->surface, log);
  } else if (options.quick) {
    QuickRecord& quick = results->brief;
    RunWorkerWithLiveLog(
        context, [&context, &quick] { RunQuickEstimation(context, &quick); }, log);
  } else {
    RunWithLiveLog(context, results->full, log);
  }
  results->seconds = CounterSeconds() - start;
}

// The run's metrics, named as the device the options measured.
std::string RunMetricsText(const CliOptions& options, int drive,
                           const RunResults& results) {
  return PrometheusText({RunMetrics(
      DeviceNames(options, drive + 1)[drive], drive, results.quick,
      results.reported(), results.quick ? results.brief.second : results.full.second,
      results.seconds)});
}

// Writes the trace, the JSON, the picture and the curve that were asked
// for, of the run on the drive at `devicePath` (empty for none).
bool WriteOutputs(const CliOptions& options, const std::string& devicePath,
                  const ReservedOutputs& reserved,
                  const RunTrace& trace, const RunResults& results,
                  const std::string& metrics, const char* version,
                  std::string* error) {
  if (reserved.record != nullptr &&
      !FinishOutput(*reserved.record, "--record " + options.recordPath,
                    trace.Text(), error)) {
    return false;
  }
  const std::string json =
      results.profile ? ProfileJson(results.surface, version, devicePath)
      : results.quick ? QuickResultJson(results.brief, version, devicePath)
                      : ResultJson(results.full, version, devicePath);
  if (JsonToStandardOutput(options)) {
    std::fputs(json.c_str(), stdout);  // checked with the rest of the output
  } else if (reserved.json != nullptr &&
             !FinishOutput(*reserved.json, "--json " + options.jsonPath, json, error)) {
    return false;
  }
  if (reserved.plot != nullptr &&
      !FinishOutput(*reserved.plot, "--plot " + options.plotPath,
                    results.profile
                        ? plot::ProfilePictureSvg(results.surface, version, devicePath)
                    : results.quick
                        ? plot::QuickRunPictureSvg(results.brief, version, devicePath)
                        : plot::RunPictureSvg(results.full, version, devicePath),
                    error)) {
    return false;
  }
  if (reserved.csv != nullptr &&
      !FinishOutput(*reserved.csv, "--csv " + options.csvPath,
                    ProfileCsv(results.surface), error)) {
    return false;
  }
  return reserved.prometheus == nullptr ||
         FinishOutput(*reserved.prometheus, "--prometheus " + options.prometheusPath,
                      metrics, error);
}

int Run(int argc, char** argv) {
  InstallCrashHandler();
  UseUtf8Console();
  CliOptions options;
  std::string error;
  // Paths in any language: the arguments as UTF-8, the program's name first.
  const std::vector<std::string> arguments = ProgramArguments(argc, argv);
  std::vector<const char*> words{"quenvarix-cli"};
  for (const std::string& argument : arguments) words.push_back(argument.c_str());
  if (!ParseCliOptions(static_cast<int>(words.size()), words.data(), &options,
                       &error)) {
    return BadInput(error + " (see --help)");
  }
  if (const std::optional<int> answer = AnswerWithoutDrive(options)) return *answer;
  SendAtaPassThroughToUsbBridges(options.ataPassThrough);
  // With the JSON on standard output, everything else goes to standard
  // error: the log, and the diagnostics of the drive layer.
  if (JsonToStandardOutput(options)) SendDiagnosticsTo(stderr);
  // Read the version from the executable itself before another platform
  // stands in for the machine; it is kept from then on.
  const char* version = GetVersionString();

  FileSystem& files = RealFileSystem();
  DriveSetup setup;
  if (!PrepareDrives(options, files, &setup, &error)) return BadInput(error);
  OutputFiles outputs(files, setup.inputs);
  // The report or the JSON goes there; a picture renamed over it would
  // take its place.
  outputs.ClaimStandardOutput("standard output");
  ReservedOutputs reserved;
  if (!ReserveOutputs(options, outputs, &reserved, &error)) {
    // A file that cannot be created is an output that cannot be written.
    return outputs.LastRefusalWasUnwritable() ? Complain(error, kExitOutputFailed)
                                              : BadInput(error);
  }

  RunTrace trace(*setup.platform, reserved.record == nullptr ? 0 : kTraceReads);
  RunResults results;
  std::string metrics;
  {
    const PlatformInUse inUse(reserved.record == nullptr ? setup.platform
                                                         : &trace.recorder());
    EstimationContext context;
    context.EnumerateDrives();
    // An older trace replays as it was recorded, without the added probes.
    if (setup.replay != nullptr) context.m_addProbes = setup.replay->holdsAddedProbes();
    if (options.list) return ListDrives(options, context);
    if (options.all) {
      return MeasureEveryDriveAndWrite(options, context, reserved, version, &error);
    }
    const int status = CheckDriveOpens(options, setup.drive, "");
    if (status != kExitReport) return status;
    if (reserved.record != nullptr) {
      trace.Begin(setup.drive, context, DevicePath(options, setup.drive));
    }
    context.m_selectedDrive = setup.drive;
    ProfileOptions profile;
    if (options.profile) {
      const std::int64_t diskBytes =
          static_cast<std::int64_t>(GetDriveSectorCount(setup.drive)) * kSectorBytes;
      if (!ResolveRange(options.range, diskBytes, &profile.fromByte, &profile.toByte,
                        &error)) {
        return BadInput(error);
      }
      profile.points = options.points;
    }
    Measure(options, profile, context, &results);
    if (reserved.prometheus != nullptr) {
      metrics = RunMetricsText(options, setup.drive, results);
    }
  }
  if (setup.replay != nullptr) {
    const std::string mismatch = setup.replay->Mismatch();
    if (!mismatch.empty()) return BadInput("the run left the trace: " + mismatch);
  }
  // A replay names the device that the trace was recorded on.
  const std::string devicePath = setup.replay != nullptr
                                     ? setup.replay->devicePath()
                                     : DevicePath(options, setup.drive);
  if (!WriteOutputs(options, devicePath, reserved, trace, results, metrics,
                    version, &error)) {
    return Complain(error, kExitOutputFailed);
  }
  return results.reported() ? kExitReport : kExitRunFailed;
}

// Whatever went to standard output must have arrived: a report that could
// not be written is no report.
int CheckStandardOutput(int status) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  Complain("cannot write standard output", kExitOutputFailed);
  return status == kExitReport || status == kExitRunFailed ? kExitOutputFailed
                                                           : status;
}

}  // namespace
}  // namespace qv::cli

int main(int argc, char** argv) {
  return qv::cli::CheckStandardOutput(qv::cli::Run(argc, argv));
}
