#include "estimate/quick_run.h"

#include <optional>

#include "drive/drive_facts.h"
#include "estimate/estimation_context.h"
#include "estimate/slow_drive.h"
#include "probe/probe_deadline.h"

namespace qv {

namespace {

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
  ProbeZonePeriod(&context, facts, true, r.outer);
  // A drive too slow to measure gets no second zone, and no result.
  const bool tooSlow = SayDriveTooSlow(context, "");
  if (!tooSlow) {
    AppendLogNotify(context, "\r\n回転周期(内周を使って)--->\r\n");
    ProbeZonePeriod(&context, facts, false, r.inner);
  }
  const bool innerTooSlow = !tooSlow && SayDriveTooSlow(context, "");
  precise.reset();
  AppendLog(context,
            "終了\r\n"
            "-↑-途中経過-----------------------------------------------------------------------\r\n\r\n\r\n");
  r.done = !tooSlow && !innerTooSlow && (r.outer.read || r.inner.read);
  if (!r.done) {
    PostRunEnded(context);
    return;
  }

  SecondOpinion& o = r.second;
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
