// One whole measurement of a drive, from the first progress line to the
// graded result report, on a worker thread.
#pragma once

namespace qv {

struct EstimationContext;

// The worker's body: runs the estimation on the context's m_selectedDrive and
// ends with WM_LOG_UPDATE lParam 1 to m_notifyWindow, success or failure.
void RunEstimation(EstimationContext& context);

// Thread procedure: RunEstimation on the context that `parameter` points to.
unsigned EstimationThreadProc(void* parameter);

}  // namespace qv
