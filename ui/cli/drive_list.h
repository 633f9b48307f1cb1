// The drive list as the dialog shows it, one line per drive.
#pragma once

#include <string>
#include <vector>

#include "estimate/estimation_context.h"

namespace qv::cli {

// " 1 : description" for drive 0, "10 : ..." for drive 9, LF after each;
// where `paths` names drive i's device, " 1 (/dev/sda) : description".
std::string DriveListText(const EstimationContext& context,
                          const std::vector<std::string>& paths = {});

}  // namespace qv::cli
