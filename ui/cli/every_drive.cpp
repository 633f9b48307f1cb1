/*
 * Measures the listed drives one after another and gathers a JSON object and a metrics record for
 * each. A drive is first opened as a test, then asked whether it rotates, and only then run on a
 * worker thread with its log printed live. A drive that does not open or is skipped still gets its
 * entry, so results and metrics stay in step with the drive numbers. Names for the outputs and the
 * timing used by the metrics come from here as well.
 */
#include "ui/cli/every_drive.h"

#include <string>

#include "drive/drive_description.h"
#include "drive/physical_drive.h"
#include "drive/reported_rotation.h"
#include "estimate/quick_run.h"
#include "platform/display_text.h"
#include "ui/cli/device_setup.h"
#include "ui/cli/drive_open_problem.h"
#include "ui/cli/json_result.h"
#include "ui/cli/live_log.h"
#include "ui/cli/second_opinion_json.h"

namespace qv::cli {

namespace {

using nlohmann::json;

void Say(const std::string& line) {
  std::fprintf(stderr, "quenvarix-cli: %s\n", DisplayText(line).c_str());
}

// "drive 2 (/dev/sdb)" as the lines about a drive name it.
std::string DriveName(int drive, const std::string& device) {
  return "drive " + std::to_string(drive + 1) + " (" + device + ")";
}

// Why the drive does not open, in one line; empty when it opens.
std::string WhyItDoesNotOpen(int drive, const std::string& device, bool* denied) {
  // A trial open, closed again at once: the run gets no handle from here. It keeps a drive that
  // cannot be read from costing a whole run, and gives a reason to print.
  const DeviceHandle handle = OpenDriveForReading(drive);
  if (handle != kInvalidDevice) {
    CloseDrive(handle);
    return "";
  }
  const OpenProblem problem = DescribeOpenProblem(
      DriveName(drive, device), Os().LastError(), Os().UserMayOpenDrives());
  *denied = problem.noPermission;
  return problem.line;
}

// A context for one drive's run, with the list's descriptions.
void CopyList(const EstimationContext& listed, EstimationContext& context) {
  // Copies only the count and the names; the selected drive and the log state stay those of the
  // new context.
  context.m_driveCount = listed.m_driveCount;
  for (int i = 0; i < listed.m_driveCount; ++i) {
    context.m_driveNames[i] = listed.m_driveNames[i];
  }
}

// Runs drive `drive` with its log on `log`; fills the JSON and the metrics.
void MeasureDrive(const EstimationContext& listed, int drive,
                  const EveryDriveOptions& options, std::FILE* log,
                  json* result, DriveMetrics* metrics) {
  // Each drive starts with a fresh context, so no log text or state of the drive before it carries
  // over.
  EstimationContext context;
  CopyList(listed, context);
  context.m_selectedDrive = drive;
  const double start = CounterSeconds();
  bool success = false;
  SecondOpinion opinion;
  if (options.quick) {
    QuickRecord quick;
    // The lambda may hold references to these locals because the call returns only after the
    // worker has been joined.
    RunWorkerWithLiveLog(
        context, [&context, &quick] { RunQuickEstimation(context, &quick); }, log);
    success = quick.done;
    opinion = quick.second;
    *result = QuickResultObject(quick, options.version);
  } else {
    RunRecord record;
    RunWithLiveLog(context, record, log);
    success = record.reported;
    opinion = record.second;
    *result = ResultObject(record, options.version);
  }
  // RunMetrics builds a new record that replaces the whole of *metrics; the device name passed
  // from the old one is copied before the assignment, and model and serial are queried again.
  const double seconds = CounterSeconds() - start;
  *metrics = RunMetrics(metrics->device, drive, options.quick, success,
                        opinion, seconds);
}

}  // namespace

// For simulated drives the count must not exceed options.simulations, which is indexed without a
// check. With --device and --replay each entry gets the same name.
std::vector<std::string> DeviceNames(const CliOptions& options, int count) {
  std::vector<std::string> names;
  const std::vector<std::string> paths =
      options.source == DriveSource::kPhysical ? PhysicalDrivePaths()
                                               : std::vector<std::string>();
  for (int i = 0; i < count; ++i) {
    switch (options.source) {
      case DriveSource::kPhysical:
        // Without a path the name is built from the index counting from 0, so the drive listed as
        // number 1 becomes PhysicalDrive0.
        names.push_back(static_cast<std::size_t>(i) < paths.size() && !paths[i].empty()
                            ? paths[i]
                            : "\\\\.\\PhysicalDrive" + std::to_string(i));
        break;
      case DriveSource::kDevice:
        names.push_back(options.device);
        break;
      case DriveSource::kSimulated:
        names.push_back("simulated:" + options.simulations[i]);
        break;
      case DriveSource::kReplay:
        names.push_back("replay:" + options.replayPath);
        break;
    }
  }
  return names;
}

// The counter's zero point is arbitrary, so only the difference of two calls means anything: 5000
// ticks apart at 1000 ticks per second is 5 seconds.
double CounterSeconds() {
  Platform& os = Os();
  return static_cast<double>(os.PerformanceCounter()) /
         static_cast<double>(os.PerformanceFrequency());
}

DriveMetrics RunMetrics(const std::string& device, int drive, bool quick,
                        bool success, const SecondOpinion& opinion,
                        double seconds) {
  DriveMetrics m;
  m.device = device;
  DriveIdentity identity;
  if (GetDriveIdentity(drive, &identity)) {
    m.model = identity.model;
    m.serial = identity.serial;
  }
  // A failed run leaves asked false even if the drive had answered, whereas a skipped drive sets
  // it in MeasureEveryDrive, since its answer is the reason for the skip.
  m.asked = success;
  m.ran = true;
  m.quick = quick;
  m.success = success;
  m.seconds = seconds;
  m.opinion = opinion;
  return m;
}

// `devices` needs an entry for each listed drive, as DeviceNames gives for the same count.
EveryDriveResult MeasureEveryDrive(const EstimationContext& listed,
                                   const std::vector<std::string>& devices,
                                   const EveryDriveOptions& options,
                                   std::FILE* log) {
  EveryDriveResult all;
  for (int drive = 0; drive < listed.m_driveCount; ++drive) {
    const std::string& device = devices[drive];
    json result = {{"number", drive + 1},
                   {"device", device},
                   {"description", listed.m_driveNames[drive]}};
    DriveMetrics metrics;
    metrics.device = device;
    DriveIdentity identity;
    if (GetDriveIdentity(drive, &identity)) {
      metrics.model = identity.model;
      metrics.serial = identity.serial;
    }
    bool denied = false;
    // Comes before the rotation query, so that a drive that does not open is reported with its
    // reason and is not asked further.
    const std::string problem = WhyItDoesNotOpen(drive, device, &denied);
    if (!problem.empty()) {
      Say(problem + "; left out");
      result["error"] = problem;
      ++all.notMeasured;
      // Denied drives are counted in notMeasured as well, so the two numbers must not be added up.
      if (denied) ++all.denied;
    } else if (const ReportedRotation reported = QueryReportedRotation(drive);
               reported.kind == ReportedRotation::Kind::kNonRotating &&
               !options.includeNonRotating) {
      Say(DriveName(drive, device) + " skipped: it reports a medium that does "
          "not rotate (" + reported.source + "); --include-non-rotating "
          "measures it too");
      result["skipped"] = "non-rotating";
      result["selfReported"] = SelfReportedJson(reported);
      metrics.asked = true;
      metrics.skipped = true;
      metrics.opinion.reported = reported;
      // No run takes place here, so the opinion is judged from the drive's own report alone.
      JudgeSecondOpinion(metrics.opinion);
      ++all.skipped;
    } else {
      std::fprintf(log, "===== %2d (%s) : %s =====\n", drive + 1,
                   DisplayText(device).c_str(), listed.m_driveNames[drive].c_str());
      // Flushed so that the heading is out before the run's first log text and before later lines
      // on standard error.
      std::fflush(log);
      json run;
      MeasureDrive(listed, drive, options, log, &run, &metrics);
      if (!metrics.success) ++all.notMeasured;
      // The run's object replaces the one prepared above, so number and device have to be set
      // again.
      run["number"] = drive + 1;
      run["device"] = device;
      result = run;
    }
    all.results.push_back(result);
    all.metrics.push_back(metrics);
  }
  return all;
}

}  // namespace qv::cli
