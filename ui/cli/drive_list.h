// The drive list as the dialog shows it, one line per drive.
#pragma once

#include <string>

#include "estimate/estimation_context.h"

namespace qv::cli {

// " 1 : description" for drive 0, "10 : ..." for drive 9, LF after each.
std::string DriveListText(const EstimationContext& context);

}  // namespace qv::cli
