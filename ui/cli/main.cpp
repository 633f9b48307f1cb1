// quenvarix-cli: the estimation on a terminal, scriptable.
#include <cstdio>
#include <string>

#include "crash/crash_handler.h"
#include "drive/physical_drive.h"
#include "estimate/estimation_context.h"
#include "platform/console.h"
#include "ui/cli/cli_options.h"
#include "ui/cli/drive_list.h"
#include "ui/cli/drive_setup.h"
#include "ui/cli/json_result.h"
#include "ui/cli/live_log.h"
#include "ui/cli/replay_platform.h"
#include "ui/cli/run_trace.h"
#include "ui/cli/second_opinion_json.h"
#include "ui/version.h"

namespace qv::cli {
namespace {

constexpr int kExitReport = 0;
constexpr int kExitRunFailed = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitNoPermission = 3;

int BadInput(const std::string& message) {
  std::fprintf(stderr, "quenvarix-cli: %s\n", message.c_str());
  return kExitBadInput;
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
  return BadInput("physical drive " + std::to_string(drive) +
                  " cannot be opened (error " + std::to_string(error) + ")");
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

bool WriteJson(const std::string& path, const std::string& json) {
  if (path == "-") return std::fputs(json.c_str(), stdout) >= 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fputs(json.c_str(), file) >= 0;
  return std::fclose(file) == 0 && written;
}

int Run(int argc, char** argv) {
  InstallCrashHandler();
  UseUtf8Console();
  CliOptions options;
  std::string error;
  if (!ParseCliOptions(argc, argv, &options, &error)) {
    BadInput(error);
    std::fputs("Try 'quenvarix-cli --help'.\n", stderr);
    return kExitBadInput;
  }
  if (options.help) {
    std::fputs(kCliUsage, stdout);
    return kExitReport;
  }
  if (options.presets) {
    std::fputs(PresetList().c_str(), stdout);
    return kExitReport;
  }
  // Read the version from the executable itself before another platform
  // stands in for the machine; it is kept from then on.
  const char* version = GetVersionString();

  DriveSetup setup;
  if (!PrepareDrives(options, &setup, &error)) return BadInput(error);
  RunTrace trace(*setup.platform, options.recordPath.empty() ? 0 : kTraceReads);
  UsePlatform(options.recordPath.empty() ? setup.platform : &trace.recorder());

  EstimationContext context;
  context.EnumerateDrives();
  if (options.list) {
    std::fputs(DriveListText(context).c_str(), stdout);
    if (context.m_driveCount == 0) ExplainEmptyList();
    UsePlatform(nullptr);
    return kExitReport;
  }
  const int status = CheckDriveOpens(setup.drive);
  if (status != kExitReport) {
    UsePlatform(nullptr);
    return status;
  }
  if (!options.recordPath.empty()) trace.Begin(setup.drive, context);

  context.m_selectedDrive = setup.drive;
  RunRecord record;
  QuickRecord quick;
  // With the JSON on standard output the log moves to standard error.
  std::FILE* log = options.jsonPath == "-" ? stderr : stdout;
  if (options.quick) {
    RunWorkerWithLiveLog(
        context, [&context, &quick] { RunQuickEstimation(context, &quick); }, log);
  } else {
    RunWithLiveLog(context, record, log);
  }
  UsePlatform(nullptr);
  if (setup.replay != nullptr && !setup.replay->divergence().empty()) {
    return BadInput("the run left the trace: " + setup.replay->divergence());
  }

  if (!options.recordPath.empty() && !trace.Save(options.recordPath, &error)) {
    return BadInput(error);
  }
  const std::string json = options.quick ? QuickResultJson(quick, version)
                                         : ResultJson(record, version);
  if (!options.jsonPath.empty() && !WriteJson(options.jsonPath, json)) {
    return BadInput("cannot write " + options.jsonPath);
  }
  const bool reported = options.quick ? quick.done : record.reported;
  return reported ? kExitReport : kExitRunFailed;
}

}  // namespace
}  // namespace qv::cli

int main(int argc, char** argv) { return qv::cli::Run(argc, argv); }
