// The picture of one run as a self-contained SVG document: the sweep, the
// rhythm of the reads and the rates of both zones, with the drive's
// description, the version and the date.
#pragma once

#include <string>

#include "estimate/estimation_run.h"

namespace qv::plot {

std::string RunPictureSvg(const RunRecord& record, const std::string& version);

}  // namespace qv::plot
