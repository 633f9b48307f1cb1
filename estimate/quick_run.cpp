/*
 * Times the revolution in the outer and then the inner zone under one shared drive-time budget,
 * then sets the combined period against the rate the drive claims for itself. All results gather
 * in one QuickRecord, the caller's or a local one, so the steps run the same either way. Progress
 * goes to the log as the run advances, and both ways out post the run-ended message last.
 */
#include "estimate/quick_run.h"

#include <optional>

#include "drive/drive_facts.h"
#include "estimate/estimation_context.h"
#include "estimate/slow_drive.h"
#include "probe/probe_deadline.h"

namespace qv {

namespace {

// What the budget cut, when it cut anything.
void SayBudgetCuts(EstimationContext& context, const QuickRecord& r) {
  const int reads = r.outer.cutReads + r.inner.cutReads;
  const int probes = r.outer.skippedProbes + r.inner.skippedProbes;
  if (reads == 0) return;
  if (probes == 0) {
    AppendLogNotify(context, "\r\n時間を%.0f秒に収めるため、読み取りを%d回減らしました。\r\n",
                    kQuickBudgetMs / 1000, reads);
  } else {
    AppendLogNotify(context,
                    "\r\n時間を%.0f秒に収めるため、読み取りを%d回減らし、%d回の測定を省きました。\r\n",
                    kQuickBudgetMs / 1000, reads, probes);
  }
}

void PostRunEnded(EstimationContext& context) {
  if (context.m_notifyWindow != nullptr) {
    context.m_notifyWindow->Post(WM_LOG_UPDATE, 0, kLogRunEnded);
  }
}

}  // namespace

void RunQuickEstimation(EstimationContext& context, QuickRecord* record) {
  QuickRecord local;
  QuickRecord& r = record != nullptr ? *record : local;
  r.drive = context.m_selectedDrive;
  // Outside this range there is no name to read, and the run goes on with the description as it
  // stands.
  if (r.drive >= 0 && r.drive < context.m_driveCount) {
    r.description = context.m_driveNames[r.drive];
  }
  const DriveFacts facts = AskDriveFacts(r.drive, r.description);
  AppendLogNotify(context,
                  "-↓-途中経過(短縮)----------------------------------------------------------------\r\n"
                  "対象 ： PHYSICALDRIVE%d (%s)\r\n\r\n",
                  r.drive, r.description.c_str());
  ForgetSlowDrive();
  // Prompt wake-ups for the timed reads, ended before the last notice.
  std::optional<PreciseTimingHold> precise(std::in_place);
  AppendLogNotify(context, "回転周期(外周を使って)--->\r\n");
  r.outer.budgetMs = kQuickBudgetMs / 2;
  ProbeZonePeriod(&context, facts, true, r.outer);
  // A drive too slow to measure gets no second zone, and no result.
  const bool tooSlow = SayDriveTooSlow(context, "");
  if (!tooSlow) {
    AppendLogNotify(context, "\r\n回転周期(内周を使って)--->\r\n");
    // The inner zone inherits what the outer one left: 10000 ms spent outside leaves 19000 ms
    // here, the full 14500 ms leaves 14500 ms.
    r.inner.budgetMs = kQuickBudgetMs - r.outer.driveMs;
    ProbeZonePeriod(&context, facts, false, r.inner);
  }
  SayBudgetCuts(context, r);
  // Asked only if the outer zone did not already end the run this way, so the notice is not
  // requested twice.
  const bool innerTooSlow = !tooSlow && SayDriveTooSlow(context, "");
  precise.reset();
  AppendLog(context,
            "終了\r\n"
            "-↑-途中経過-----------------------------------------------------------------------\r\n\r\n\r\n");
  // One readable zone is enough for a second opinion.
  r.done = !tooSlow && !innerTooSlow && (r.outer.read || r.inner.read);
  if (!r.done) {
    PostRunEnded(context);
    return;
  }

  SecondOpinion& o = r.second;
  // The mode, period and claimed rate must all be set before JudgeSecondOpinion reads them.
  o.againstSelfReport = true;
  o.period = CombineRun(CombineZone(r.outer.probe, r.outer.count),
                        CombineZone(r.inner.probe, r.inner.count));
  o.reported = facts.rotation;
  o.reportRpm = o.reported.kind == ReportedRotation::Kind::kRate ? o.reported.rpm : 0;
  JudgeSecondOpinion(o);
  context.m_inReport = true;
  WriteSecondOpinion(context, o);
  context.m_inReport = false;
  PostRunEnded(context);
}

}  // namespace qv
