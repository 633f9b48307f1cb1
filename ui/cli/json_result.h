// The result of a run as JSON, for scripts.
#pragma once

#include <string>

#include "estimate/estimation_run.h"

namespace qv::cli {

// The whole result: the report's figures, the grade, the clock check and
// every stride of both sweeps. `record.reported` false gives a failed result.
// `devicePath` ("/dev/sda"), where the drive has one, goes in as "device":
// a drive without identity is known by it alone.
std::string ResultJson(const RunRecord& record, const char* version,
                       const std::string& devicePath);

// The combined speed in rpm as the report prints it; 0 when both zones
// failed.
int CombinedRpm(int outerSpeed, int innerSpeed);

}  // namespace qv::cli
