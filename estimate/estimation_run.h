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

// The worker's body: runs the estimation on the context's m_selectedDrive and
// ends with WM_LOG_UPDATE lParam 1 to m_notifyWindow, success or failure.
void RunEstimation(EstimationContext& context);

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

// RunEstimation that also fills *record when it is not null.
void RunEstimationRecording(EstimationContext& context, RunRecord* record);

// EstimationContext::StartEstimation whose worker also fills *record; the
// record belongs to the caller, who reads it only once the worker has been
// joined and keeps it alive until then.
std::jthread StartEstimationRecording(EstimationContext& context, int drive,
                                      NoticeTarget* window, RunRecord* record);

// Thread procedure: RunEstimation on the context that `parameter` points to.
unsigned EstimationThreadProc(void* parameter);

}  // namespace qv
