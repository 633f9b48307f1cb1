// The probes of one zone that time the revolution for the period analysis
// alone: a first probe finds the track and chooses the strides, a few more
// time the revolution at strides of whole physical blocks. The quick run
// logs them; the full run's second opinion may add them after the report,
// silently.
#pragma once

#include <limits>
#include <vector>

#include "drive/drive_facts.h"
#include "probe/period_analysis.h"

namespace qv {

struct EstimationContext;

// After a first probe that finds the track and chooses the strides.
inline constexpr int kQuickProbes = 3;

struct QuickZone {
  bool read = false;  // some probe's reads all succeeded
  int count = 0;
  // One more for the first probe, which is left out once it has chosen.
  ProbePeriod probe[kQuickProbes + 1];
  // The step and every read time of each probe, kept after its reads for
  // the picture of the run.
  int step[kQuickProbes + 1] = {};
  std::vector<double> readMs[kQuickProbes + 1];
  // Every read's time added up, the first probe's too, in milliseconds.
  double driveMs = 0;
  // The drive time the zone's probes may take: behind a host that makes
  // every read wait a turn, the fewest reads of each probe would overrun a
  // short run. The timed probes then share what is left of it; one that
  // would get too few reads is left out.
  double budgetMs = std::numeric_limits<double>::infinity();
  int cutReads = 0;       // reads the budget took from the timed probes
  int skippedProbes = 0;  // timed probes it left out
};

// Probes the outer or the inner zone into `zone`, with one progress line per
// probe through `log` unless it is null; `descending` times the revolution
// with reads at descending addresses, which no forward read-ahead serves.
// False when a probe's reads failed, which ends the zone's probes.
bool ProbeZonePeriod(EstimationContext* log, const DriveFacts& drive, bool outer,
                     QuickZone& zone, bool descending = false);

}  // namespace qv
