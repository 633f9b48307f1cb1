// quenvarix-cli: the estimation on a terminal, scriptable.
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "crash/crash_handler.h"
#include "drive/physical_drive.h"
#include "estimate/estimation_context.h"
#include "platform/console.h"
#include "platform/diagnostics.h"
#include "platform/display_text.h"
#include "platform/file_system.h"
#include "ui/cli/cli_options.h"
#include "ui/cli/device_setup.h"
#include "ui/cli/drive_list.h"
#include "ui/cli/drive_setup.h"
#include "ui/cli/json_result.h"
#include "ui/cli/live_log.h"
#include "ui/cli/output_files.h"
#include "ui/cli/profile_output.h"
#include "ui/drive_source/replay_platform.h"
#include "ui/cli/run_trace.h"
#include "ui/cli/second_opinion_json.h"
#include "ui/plot/profile_picture.h"
#include "ui/plot/run_picture.h"
#include "ui/version.h"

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

// Opens the drive once before the run so that a missing drive or a missing
// right ends here with a clear line, not as a failed run.
int CheckDriveOpens(int drive) {
  const std::uint32_t error = OpenError(drive);
  if (error == 0) return kExitReport;
  if (error == kErrorAccessDenied) {
    std::fprintf(stderr,
                 "quenvarix-cli: no permission to open physical drive %d: %s\n",
                 drive, kNoPermissionAdvice);
    return kExitNoPermission;
  }
  return BadInput("physical drive " + std::to_string(drive) + " (number " +
                  std::to_string(drive + 1) + " in --list) cannot be opened (error " +
                  std::to_string(error) + ")");
}

// The list ends at the first drive that does not answer; when that is the
// first one, say why instead of printing nothing at all.
void ExplainEmptyList() {
  const std::uint32_t error = OpenError(0);
  if (error == kErrorAccessDenied) {
    std::fprintf(stderr, "quenvarix-cli: no drives listed: no permission to "
                         "open physical drive 0: %s\n", kNoPermissionAdvice);
  } else if (error != 0) {
    std::fprintf(stderr, "quenvarix-cli: no drives listed: physical drive 0 "
                         "cannot be opened (error %u)\n", static_cast<unsigned>(error));
  }
}

int Run(int argc, char** argv) {
  InstallCrashHandler();
  UseUtf8Console();
  CliOptions options;
  std::string error;
  if (!ParseCliOptions(argc, argv, &options, &error)) {
    return BadInput(error + " (see --help)");
  }
  if (options.help) {
    std::fputs(kCliUsage, stdout);
    return kExitReport;
  }
  if (options.presets) {
    std::fputs(PresetList().c_str(), stdout);
    return kExitReport;
  }
  if (options.version) {
    std::printf("quenvarix-cli %s\n", GetVersionString());
    return kExitReport;
  }
  // With the JSON on standard output, everything else goes to standard
  // error: the log below, and the diagnostics of the drive layer.
  const bool jsonToStandardOutput = options.jsonPath == "-";
  if (jsonToStandardOutput) SendDiagnosticsTo(stderr);
  // Read the version from the executable itself before another platform
  // stands in for the machine; it is kept from then on.
  const char* version = GetVersionString();

  FileSystem& files = RealFileSystem();
  DriveSetup setup;
  if (!PrepareDrives(options, files, &setup, &error)) return BadInput(error);
  // Every output is checked and its new file created before the first read.
  OutputFiles outputs(files, setup.inputs);
  const std::string jsonName = "--json " + options.jsonPath;
  const std::string recordName = "--record " + options.recordPath;
  const std::string plotName = "--plot " + options.plotPath;
  PendingFile* jsonFile = nullptr;
  PendingFile* recordFile = nullptr;
  PendingFile* plotFile = nullptr;
  PendingFile* csvFile = nullptr;
  const std::string csvName = "--csv " + options.csvPath;
  if (!options.jsonPath.empty() && !jsonToStandardOutput &&
      (jsonFile = outputs.Reserve("--json", options.jsonPath, &error)) == nullptr) {
    return BadInput(error);
  }
  if (!options.recordPath.empty() &&
      (recordFile = outputs.Reserve("--record", options.recordPath, &error)) == nullptr) {
    return BadInput(error);
  }
  if (!options.plotPath.empty() &&
      (plotFile = outputs.Reserve("--plot", options.plotPath, &error)) == nullptr) {
    return BadInput(error);
  }
  if (!options.csvPath.empty() &&
      (csvFile = outputs.Reserve("--csv", options.csvPath, &error)) == nullptr) {
    return BadInput(error);
  }
  RunTrace trace(*setup.platform, recordFile == nullptr ? 0 : kTraceReads);
  UsePlatform(recordFile == nullptr ? setup.platform : &trace.recorder());

  EstimationContext context;
  context.EnumerateDrives();
  if (options.list) {
    // Real drives carry the path that --device takes.
    const std::vector<std::string> paths =
        options.source == DriveSource::kPhysical ? PhysicalDrivePaths()
        : options.source == DriveSource::kDevice ? std::vector<std::string>{options.device}
                                                 : std::vector<std::string>();
    std::fputs(DriveListText(context, paths).c_str(), stdout);
    if (options.source == DriveSource::kPhysical) {
      std::fputs(LeftOutDevicesText().c_str(), stderr);
    }
    if (context.m_driveCount == 0) ExplainEmptyList();
    UsePlatform(nullptr);
    return kExitReport;
  }
  const int status = CheckDriveOpens(setup.drive);
  if (status != kExitReport) {
    UsePlatform(nullptr);
    return status;
  }
  if (recordFile != nullptr) trace.Begin(setup.drive, context);
  ProfileOptions profileOptions;
  if (options.profile) {
    const std::int64_t diskBytes =
        static_cast<std::int64_t>(GetDriveSectorCount(setup.drive)) * kSectorBytes;
    if (!ResolveRange(options.range, diskBytes, &profileOptions.fromByte,
                      &profileOptions.toByte, &error)) {
      UsePlatform(nullptr);
      return BadInput(error);
    }
    profileOptions.points = options.points;
  }

  context.m_selectedDrive = setup.drive;
  RunRecord record;
  QuickRecord quick;
  ProfileRecord profile;
  std::FILE* log = jsonToStandardOutput ? stderr : stdout;
  if (options.profile) {
    // The worker leaves its latest progress here and wakes the printing
    // thread, which alone writes to the terminal.
    std::mutex progressLock;
    ProfileProgress latest;
    bool fresh = false;
    profileOptions.progress = [&](const ProfileProgress& p) {
      {
        const std::lock_guard<std::mutex> hold(progressLock);
        latest = p;
        fresh = true;
      }
      if (context.m_notifyWindow != nullptr) {
        context.m_notifyWindow->Post(WM_LOG_UPDATE, 0, kLogTextPending);
      }
    };
    ProgressPrinter printer(stderr, StandardErrorIsTerminal());
    RunWorkerWithLiveLog(
        context,
        [&context, &profileOptions, &profile] {
          RunSurfaceProfile(context, profileOptions, &profile);
        },
        [&](const std::string& text) {
          printer.Print(log, text);
          ProfileProgress p;
          {
            const std::lock_guard<std::mutex> hold(progressLock);
            if (!fresh) return;
            p = latest;
            fresh = false;
          }
          printer.Show(p);
        });
  } else if (options.quick) {
    RunWorkerWithLiveLog(
        context, [&context, &quick] { RunQuickEstimation(context, &quick); }, log);
  } else {
    RunWithLiveLog(context, record, log);
  }
  UsePlatform(nullptr);
  if (setup.replay != nullptr) {
    const std::string mismatch = setup.replay->Mismatch();
    if (!mismatch.empty()) return BadInput("the run left the trace: " + mismatch);
  }

  if (recordFile != nullptr &&
      !FinishOutput(*recordFile, recordName, trace.Text(), &error)) {
    return Complain(error, kExitOutputFailed);
  }
  const std::string json = options.profile ? ProfileJson(profile, version)
                           : options.quick ? QuickResultJson(quick, version)
                                           : ResultJson(record, version);
  if (jsonToStandardOutput) {
    std::fputs(json.c_str(), stdout);  // checked with the rest of the output
  } else if (jsonFile != nullptr &&
             !FinishOutput(*jsonFile, jsonName, json, &error)) {
    return Complain(error, kExitOutputFailed);
  }
  if (plotFile != nullptr &&
      !FinishOutput(*plotFile, plotName,
                    options.profile ? plot::ProfilePictureSvg(profile, version)
                    : options.quick ? plot::QuickRunPictureSvg(quick, version)
                                    : plot::RunPictureSvg(record, version),
                    &error)) {
    return Complain(error, kExitOutputFailed);
  }
  if (csvFile != nullptr &&
      !FinishOutput(*csvFile, csvName, ProfileCsv(profile), &error)) {
    return Complain(error, kExitOutputFailed);
  }
  const bool reported = options.profile ? profile.done
                        : options.quick ? quick.done
                                        : record.reported;
  return reported ? kExitReport : kExitRunFailed;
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
