// The results of a run as metrics in the text format that the textfile
// collector of the Prometheus node exporter reads: one series per drive and
// metric, labelled with the drive's device path, model and serial number.
// A speed that is not known is left out; a state metric beside each says why.
#pragma once

#include <string>
#include <vector>

#include "estimate/second_opinion.h"

namespace qv::cli {

struct DriveMetrics {
  std::string device;  // the path that --device takes, or what stands for it
  std::string model;
  std::string serial;
  bool asked = false;    // the drive was asked for its own rate
  bool skipped = false;  // left out: its medium does not rotate
  bool ran = false;      // a run took place (the drive opened)
  bool quick = false;    // the run was a quick one, which has no report
  bool success = false;  // the run ended with its result
  double seconds = 0;    // how long the run took, with `ran`
  SecondOpinion opinion;  // of the run; with `asked` its `reported` at least
};

// The whole file: HELP and TYPE lines before each metric's series, no
// timestamps, a newline after the last line.
std::string PrometheusText(const std::vector<DriveMetrics>& drives);

// `value` as a label value: backslash, double quote and line feed escaped.
std::string EscapeLabelValue(const std::string& value);

}  // namespace qv::cli
