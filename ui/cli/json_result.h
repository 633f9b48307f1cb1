// The result of a run as JSON, for scripts.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "estimate/estimation_run.h"

namespace qv::cli {

// The whole result: the report's figures, the grade, the clock check and
// every stride of both sweeps. `record.reported` false gives a failed result.
// `devicePath` ("/dev/sda"), where the drive has one, goes in as "device":
// a drive without identity is known by it alone.
std::string ResultJson(const RunRecord& record, const char* version,
                       const std::string& devicePath);
nlohmann::json ResultObject(const RunRecord& record, const char* version);

// The JSON text of a result: a stray byte of a device's text never stops it.
std::string JsonText(const nlohmann::json& result);

// The combined speed in rpm as the report prints it; 0 when both zones
// failed.
int CombinedRpm(int outerSpeed, int innerSpeed);

}  // namespace qv::cli
