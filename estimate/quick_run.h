// The quick run: only what the period analysis needs. A short probe per zone
// finds the track length and chooses the strides, a few more probes per zone
// time the revolution, and the drive is asked for its own rate; the run
// prints its own short log and the second opinion's block, on a worker
// thread like the full run.
#pragma once

#include <string>

#include "estimate/period_probes.h"
#include "estimate/second_opinion.h"

namespace qv {

struct EstimationContext;

// The drive time the quick run's probes share, a little under the half
// minute it may take behind a host that makes every read wait a turn; the
// outer zone may take half of it.
inline constexpr double kQuickBudgetMs = 29000;

struct QuickRecord {
  bool done = false;  // false: the drive could not be read at all
  int drive = -1;
  std::string description;
  QuickZone outer;
  QuickZone inner;
  SecondOpinion second;
};

// Runs on the context's m_selectedDrive and ends with WM_LOG_UPDATE lParam 1
// to m_notifyWindow; fills *record when it is not null.
void RunQuickEstimation(EstimationContext& context, QuickRecord* record);

}  // namespace qv
