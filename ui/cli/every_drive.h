// --all: every drive of the list, one after another, each with a quick or a
// whole run; a drive that fails leaves the others to run.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "estimate/estimation_context.h"
#include "ui/cli/cli_options.h"
#include "ui/cli/prometheus_metrics.h"

namespace qv::cli {

struct EveryDriveOptions {
  bool quick = false;
  bool includeNonRotating = false;
  const char* version = "";
};

struct EveryDriveResult {
  nlohmann::json results = nlohmann::json::array();  // one object per drive
  std::vector<DriveMetrics> metrics;                 // one per drive
  int notMeasured = 0;  // runs that failed, drives that did not open
  int denied = 0;       // of those, drives that refused for want of rights
  int skipped = 0;
};

// Measures drives 0 to listed.m_driveCount - 1 of Os(), whose device paths
// `devices` gives in the same order; writes each run's log to `log`, a
// heading before it, and one line to standard error for each drive that is
// skipped or does not open.
EveryDriveResult MeasureEveryDrive(const EstimationContext& listed,
                                   const std::vector<std::string>& devices,
                                   const EveryDriveOptions& options,
                                   std::FILE* log);

// The metrics of one run that the command line made: what the drive said of
// its own rate is known when the run got that far.
DriveMetrics RunMetrics(const std::string& device, int drive, bool quick,
                        bool success, const SecondOpinion& opinion,
                        double seconds);

// What names each of `count` drives in the outputs: the path that --device
// takes, the Windows device name where drives have no such path, and for
// drives that are not the machine's "simulated:NAME" or "replay:FILE".
std::vector<std::string> DeviceNames(const CliOptions& options, int count);

// The time of the platform's performance counter, in seconds.
double CounterSeconds();

}  // namespace qv::cli
