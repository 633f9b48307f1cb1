// A stride whose passage lies near the host's time per command: with the
// host's jitter some reads arrive in time and some wait a turn, at random,
// and a probe at that stride shows no rhythm of tracks. Strides well to
// either side do.
#pragma once

#include "probe/period_analysis.h"

namespace qv {

// Whether a probe of `count` reads `step` sectors apart (ms[i] its times)
// read some of them in time and some a turn late, at the pace of `known`, a
// finer probe that fitted with its reads waiting a turn.
bool StraddlesTheHost(const double* ms, int count, int step, const ProbePeriod& known);

}  // namespace qv
