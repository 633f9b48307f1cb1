// The picture of one run as a self-contained SVG document: the sweep, the
// rhythm of the reads and the rates of both zones, with the drive's
// description, the version and the date.
#pragma once

#include <string>

#include "estimate/estimation_run.h"
#include "estimate/quick_run.h"

namespace qv::plot {

// The report's speed, the period of the same reads and the drive's own
// rate are drawn across the sweep, each as a speed of its own.
// `devicePath` ("/dev/sda"; empty where the drive has none) stands beside
// the description.
std::string RunPictureSvg(const RunRecord& record, const std::string& version,
                          const std::string& devicePath = {});

// The same picture of a quick run: the period of each of its probes against
// the stride, the rhythm of one of them, and no rates.
std::string QuickRunPictureSvg(const QuickRecord& record,
                               const std::string& version,
                               const std::string& devicePath = {});

}  // namespace qv::plot
