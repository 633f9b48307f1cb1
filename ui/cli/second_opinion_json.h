// The second opinion's keys of the JSON result: "period", "selfReported"
// and "verdict".
#pragma once

#include <nlohmann/json.hpp>

#include "estimate/second_opinion.h"

namespace qv::cli {

void AddSecondOpinion(const SecondOpinion& opinion, nlohmann::json& result);

}  // namespace qv::cli
