// One whole measurement of a drive, from the first progress line to the
// graded result report, on a worker thread.
#pragma once

#include <string>
#include <thread>

#include "estimate/result_report.h"
#include "estimate/second_opinion.h"
#include "estimate/zone_sweep.h"
#include "platform/platform.h"

namespace qv {

struct EstimationContext;

// Everything a run found, for front ends that show more than the log.
struct RunRecord {
  bool reported = false;  // false: the run failed before its report
  RunMeasurements measurements;  // after the clock correction
  std::string clockText;
  ReportFacts facts;
  ZoneStrides outerStrides;
  ZoneStrides innerStrides;
  SecondOpinion second;  // the block after the report
};

// The period of one zone from the period analyses of its sweep's probes.
ZonePeriod ZonePeriodOf(const ZoneStrides& strides);

// The worker's body: runs the estimation on the context's m_selectedDrive and
// ends with WM_LOG_UPDATE lParam 1 to m_notifyWindow, success or failure;
// fills *record as well when it is not null.
void RunEstimation(EstimationContext& context, RunRecord* record = nullptr);

}  // namespace qv
