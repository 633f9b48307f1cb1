/*
 * Takes one drive through warm-up, rates, access times and both zone sweeps, then writes the
 * report and a second opinion. StartEstimation launches RunEstimation on a worker thread, and the
 * results gather in a RunRecord, from which the second opinion is drawn once the report has filled
 * in its facts. Weak period evidence may send the worker back to the drive after the report. Each
 * way out posts the run-ended notice once, as its last step.
 */
#include "estimate/estimation_run.h"

#include <optional>

#include "drive/drive_facts.h"
#include "estimate/clock_check.h"
#include "estimate/estimation_context.h"
#include "estimate/period_probes.h"
#include "estimate/slow_drive.h"
#include "probe/probe_deadline.h"
#include "probe/rate_probes.h"

namespace qv {

namespace {

void PostRunEnded(EstimationContext& context) {
  if (context.m_notifyWindow != nullptr) {
    context.m_notifyWindow->Post(WM_LOG_UPDATE, 0, kLogRunEnded);
  }
}

// Bytes per second to whole MB/s, as two integer divisions.
std::int32_t WholeMegabytes(int bytesPerSecond) {
  // Both divisions truncate: 187,654,321 gives 187,654 and then 187.
  return bytesPerSecond / 1000 / 1000;
}

// The quick run's probes of both zones after the report, without a line in
// the log: the report and the log stay as they were.
AddedProbes AddProbes(const DriveFacts& facts, const RunRecord& r) {
  AddedProbes a;
  QuickZone outer;
  QuickZone inner;
  ForgetSlowDrive();
  {
    // The run's own hold has already been released by now, so these probes take another, which
    // ends with this block.
    PreciseTimingHold precise;
    // A failed outer zone skips the inner one, which then stays as constructed; the sums below
    // still take in both.
    a.failed = !ProbeZonePeriod(nullptr, facts, true, outer) ||
               !ProbeZonePeriod(nullptr, facts, false, inner);
  }
  ForgetSlowDrive();
  a.probes = outer.count + inner.count;
  a.driveSeconds = (outer.driveMs + inner.driveMs) / 1000;
  a.period = CombineRun(CombineZone(outer.probe, outer.count),
                        CombineZone(inner.probe, inner.count));
  // Puts the added period on the same corrected clock as the run's own, since the two are weighed
  // against each other.
  if (r.facts.corrected) CorrectPeriod(r.measurements.clocks.correction, a.period);
  return a;
}

// The second opinion on a reported run, with the drive's own rate.
SecondOpinion SecondOpinionOf(const EstimationContext& context, const RunRecord& r,
                              const DriveFacts& facts) {
  const RunMeasurements& m = r.measurements;
  SecondOpinion o;
  o.reportRpm = ReportSpeed(m.outerSpeed, m.innerSpeed);
  o.reportLabelled = *r.facts.verdict.label != '\0';
  o.period = CombineRun(ZonePeriodOf(r.outerStrides), ZonePeriodOf(r.innerStrides));
  if (r.facts.corrected) CorrectPeriod(m.clocks.correction, o.period);
  if (context.m_addProbes && WantsMoreEvidence(o.period)) {
    o.added = AddProbes(facts, r);
    // Copied before o.period is overwritten, so that `replaced` can still show the run's own
    // figure.
    const RunPeriod own = o.period;
    o.period = WeighAddedPeriod(own, o.added.period, &o.added.used);
    if (o.added.used) o.added.replaced = own;
  }
  o.reported = facts.rotation;
  JudgeSecondOpinion(o);
  return o;
}

}  // namespace

ZonePeriod ZonePeriodOf(const ZoneStrides& strides) {
  // The periods are copied out of the strides into one plain array for CombineZone; strides.count
  // must not exceed its 30 places.
  ProbePeriod probes[30];
  for (int i = 0; i < strides.count; ++i) probes[i] = strides.stride[i].period;
  return CombineZone(probes, strides.count);
}

void RunEstimation(EstimationContext& context, RunRecord* record) {
  // Stands in when the caller wants no record, so the code below can fill `r` without checking.
  RunRecord local;
  RunRecord& r = record != nullptr ? *record : local;
  RunMeasurements& m = r.measurements;
  m.drive = context.m_selectedDrive;
  if (m.drive >= 0 && m.drive < context.m_driveCount) {
    m.description = context.m_driveNames[m.drive];
  }
  const char* description = m.description.c_str();

  // Has to come before the first probe, or a slow drive noted in an earlier run could end this
  // one.
  ForgetSlowDrive();
  // Prompt wake-ups for the measurement, ended before the last notice.
  std::optional<PreciseTimingHold> precise(std::in_place);
  // A probe that gave up on a drive too slow to measure ends the run
  // without a report: `failed` where the probe's figure would stand, then
  // why.
  const auto endedForSlowDrive = [&context, &precise](const char* failed) {
    if (!SayDriveTooSlow(context, failed)) return false;
    precise.reset();
    PostRunEnded(context);
    return true;
  };
  m.clocks.ReadStart();
  // CheckClocks writes the factor only when a clock is out of band, so a reused record would
  // otherwise keep its old one.
  m.clocks.correction = 1.0;
  const DriveFacts facts = AskDriveFacts(m.drive, m.description);
  // The description goes in whole, not through the formatting buffer, so
  // that one of nearly 1,000 bytes keeps the line end after it.
  AppendLog(context,
            "-↓-途中経過----------------------------------------------------------------------\r\n"
            "対象 ： PHYSICALDRIVE%d (",
            m.drive);
  context.AppendText(description);
  AppendLogNotify(context, ")\r\n\r\n");
  AppendLogNotify(context, "まずはウォーミングアップ  ： ");
  WarmUpDrive(facts);
  if (endedForSlowDrive("失敗\r\n")) return;
  AppendLogNotify(context, "ok.\r\n外周sustained速度(低精度) ： ");
  const int outerBytesPerSecond = ProbeSustainedRate(facts, true);
  if (outerBytesPerSecond == 0) {
    AppendLogNotify(context, "失敗\r\n");
    // The failure word is already in the log, so only the reason is left to add; a zero rate ends
    // the run whatever this returns.
    SayDriveTooSlow(context, "");
    precise.reset();
    PostRunEnded(context);
    return;
  }
  m.outerRate = WholeMegabytes(outerBytesPerSecond);
  AppendLog(context, " %3d MB/s\r\n", m.outerRate);

  AppendLogNotify(context, "平均アクセスタイム(全体)  ： ");
  m.accessWhole = ProbeAccessTime(facts, 100);
  if (endedForSlowDrive("失敗\r\n")) return;
  AppendLog(context, "%4.1f msec\r\n", m.accessWhole * 1000);
  AppendLogNotify(context, "平均アクセスタイム(頭10%%) ： ");
  m.accessFirstTenth = ProbeAccessTime(facts, 10);
  if (endedForSlowDrive("失敗\r\n")) return;
  AppendLog(context, "%4.1f msec\r\n", m.accessFirstTenth * 1000);

  AppendLogNotify(context, "内周sustained速度(低精度) ： ");
  m.innerRate = WholeMegabytes(ProbeSustainedRate(facts, false));
  if (endedForSlowDrive("失敗\r\n")) return;
  AppendLog(context, " %3d MB/s\r\n", m.innerRate);

  AppendLogNotify(context, "\r\n回転数の推定(外周を使って)--->\r\n");
  // The strides are kept beside the speed because SecondOpinionOf later combines their periods.
  m.outerSpeed =
      SweepZone(context, facts, m.outerRate, true, m.outer, &r.outerStrides);
  if (endedForSlowDrive("")) return;
  AppendLogNotify(context, "\r\n回転数の推定(内周を使って)--->\r\n");
  m.innerSpeed =
      SweepZone(context, facts, m.innerRate, false, m.inner, &r.innerStrides);
  if (endedForSlowDrive("")) return;

  m.clocks.ReadEnd();
  precise.reset();
  m.clocks.CheckClocks(&r.clockText);
  AppendLog(context, "\r\nQPCチェック：%s\r\n", r.clockText.c_str());
  AppendLog(context,
            "終了\r\n"
            "-↑-途中経過-----------------------------------------------------------------------\r\n\r\n\r\n");

  // While this is set, AppendText also copies into m_resultText, so the result text holds the
  // report and the second opinion but none of the progress lines.
  context.m_inReport = true;
  // Must precede SecondOpinionOf, which reads the verdict's label and the `corrected` flag from
  // these facts.
  r.facts = WriteResultReport(context, m);
  r.reported = true;
  r.second = SecondOpinionOf(context, r, facts);
  WriteSecondOpinion(context, r.second);
  context.m_inReport = false;
  PostRunEnded(context);
}

std::jthread EstimationContext::StartEstimation(int drive, NoticeTarget* window,
                                               RunRecord* record) {
  m_selectedDrive = drive;
  m_notifyWindow = window;
  // The drive and window are stored before the thread starts, so the worker sees them without a
  // lock. It holds bare pointers to the context and the record, and both must outlive it.
  return std::jthread([this, record] { RunEstimation(*this, record); });
}

}  // namespace qv
