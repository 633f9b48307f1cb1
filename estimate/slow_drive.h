// The end of a run on a drive too slow to measure: a probe gave up on it
// (probe/probe_deadline.h), and the log says so instead of going on.
#pragma once

#include "estimate/estimation_context.h"

namespace qv {

// When a probe of this thread gave up for want of time since the run began
// (ForgetSlowDrive()), appends `failed` ("失敗\r\n", or nothing where the
// probe's own line said so) and a line saying why, and returns true.
bool SayDriveTooSlow(EstimationContext& context, const char* failed);

}  // namespace qv
