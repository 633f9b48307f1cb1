// The picture of one run as a self-contained SVG document: the sweep, the
// rhythm of the reads and the rates of both zones, with the drive's
// description, the version and the date.
#pragma once

#include <string>

#include "drive/reported_rotation.h"
#include "estimate/estimation_run.h"

namespace qv::plot {

// `selfReported`: what the drive says of its own rotation rate, drawn as a
// speed of its own beside the report's.
std::string RunPictureSvg(const RunRecord& record, const std::string& version,
                          const ReportedRotation& selfReported = {});

}  // namespace qv::plot
