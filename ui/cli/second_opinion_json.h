// The second opinion's keys of the JSON result: "period", "selfReported"
// and "verdict".
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "estimate/quick_run.h"
#include "estimate/second_opinion.h"

namespace qv::cli {

// What the drive said of its own rate: "rpm", "nonRotating" and "source".
nlohmann::json SelfReportedJson(const ReportedRotation& reported,
                                SelfReportCheck check = SelfReportCheck::kUnchecked);

void AddSecondOpinion(const SecondOpinion& opinion, nlohmann::json& result);

// The result of a quick run: the drive and the second opinion's keys.
// `devicePath` as for ResultJson().
std::string QuickResultJson(const QuickRecord& record, const char* version,
                            const std::string& devicePath);
nlohmann::json QuickResultObject(const QuickRecord& record, const char* version);

}  // namespace qv::cli
