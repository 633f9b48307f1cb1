#include "estimate/second_opinion.h"

#include <cmath>
#include <cstdio>

#include "estimate/estimation_context.h"

namespace qv {

namespace {

constexpr double kAgreeWithin = 0.01;

void AppendSelfReport(EstimationContext& context, const ReportedRotation& r) {
  const char* source = r.source.c_str();
  switch (r.kind) {
    case ReportedRotation::Kind::kRate:
      AppendLog(context, "自己申告の回転数　　　：　%d rpm (%s)\r\n", r.rpm, source);
      return;
    case ReportedRotation::Kind::kNonRotating:
      AppendLog(context, "自己申告の回転数　　　：　回転しない媒体 (%s)\r\n", source);
      return;
    case ReportedRotation::Kind::kNotReported:
      AppendLog(context, "自己申告の回転数　　　：　申告なし (%s)\r\n", source);
      return;
    case ReportedRotation::Kind::kNoAnswer:
      AppendLog(context, "自己申告の回転数　　　：　応答なし\r\n");
      return;
  }
}

void AppendZone(EstimationContext& context, const char* label,
                const ZonePeriod& zone) {
  if (zone.rpm > 0) {
    AppendLog(context,
              "%s：　%.1f rpm (%d セクタ/周, %d/%d 回, ばらつき %.2f %%, %s)\r\n",
              label, zone.rpm, zone.sectorsPerTrack, zone.probesUsed,
              zone.probesTried, zone.spreadPercent, TextOf(zone.regime).log);
  } else {
    AppendLog(context, "%s：　-- (%d/%d 回)\r\n", label, zone.probesUsed,
              zone.probesTried);
  }
}

// The verdict of the quick run, which weighs the drive's own rate.
void AppendSelfReportVerdict(EstimationContext& context, const SecondOpinion& o) {
  const double period = o.period.rpm;
  if (o.verdict == Verdict::kAgree) {
    AppendLog(context,
              "判定　　　　　　　　　：　一致 (自己申告 %d rpm と周期 %.1f rpm の差 %.2f %%)\r\n",
              o.reportRpm, period, std::fabs(o.reportRpm / period - 1) * 100);
  } else if (o.reportRpm == 0) {
    AppendLog(context,
              "判定　　　　　　　　　：　ドライブは回転数を申告しません。周期の %.1f rpm が確かです\r\n",
              period);
  } else {
    AppendLog(context,
              "判定　　　　　　　　　：　自己申告の %d rpm は周期と %.1f %% ずれています。周期の %.1f rpm が確かです\r\n",
              o.reportRpm, (o.reportRpm / period - 1) * 100, period);
  }
}

void AppendVerdict(EstimationContext& context, const SecondOpinion& o) {
  const double period = o.period.rpm;
  switch (o.verdict) {
    case Verdict::kAgree:
      if (o.againstSelfReport) return AppendSelfReportVerdict(context, o);
      AppendLog(context,
                "判定　　　　　　　　　：　一致 (レポート %d rpm と周期 %.1f rpm の差 %.2f %%)\r\n",
                o.reportRpm, period, std::fabs(o.reportRpm / period - 1) * 100);
      return;
    case Verdict::kReportDoubtful:
      if (o.againstSelfReport) return AppendSelfReportVerdict(context, o);
      if (o.reportRpm == 0) {
        AppendLog(context,
                  "判定　　　　　　　　　：　レポートは回転数を出せませんでした。周期の %.1f rpm が確かです\r\n",
                  period);
      } else if (o.reportLabelled) {
        AppendLog(context,
                  "判定　　　　　　　　　：　レポートの %d rpm は周期と %.1f %% ずれています。周期の %.1f rpm が確かです\r\n",
                  o.reportRpm, (o.reportRpm / period - 1) * 100, period);
      } else {
        AppendLog(context,
                  "判定　　　　　　　　　：　レポートの %d rpm は印こそ付いていませんが、周期と %.1f %% ずれていて当てになりません。周期の %.1f rpm が確かです\r\n",
                  o.reportRpm, (o.reportRpm / period - 1) * 100, period);
      }
      return;
    case Verdict::kNonRotating:
      AppendLog(context,
                "判定　　　　　　　　　：　回転しない媒体(SSD など)です。読み出し時間から回転数は出せません\r\n");
      return;
    case Verdict::kUndetermined:
      AppendLog(context, "判定　　　　　　　　　：　検算できません (%s)\r\n",
                TextOf(o.period.reason).log);
      return;
  }
}

}  // namespace

int ReportSpeed(int outerSpeed, int innerSpeed) {
  if (outerSpeed == 0) return innerSpeed;
  if (innerSpeed == 0) return outerSpeed;
  return static_cast<int>((innerSpeed + outerSpeed + 1) * 0.5);
}

Verdict JudgeSecondOpinion(int reportRpm, const RunPeriod& period,
                           const ReportedRotation& reported) {
  if (reported.kind == ReportedRotation::Kind::kNonRotating) {
    return Verdict::kNonRotating;
  }
  if (period.rpm <= 0) return Verdict::kUndetermined;
  if (reportRpm > 0 && std::fabs(reportRpm / period.rpm - 1) <= kAgreeWithin) {
    return Verdict::kAgree;
  }
  return Verdict::kReportDoubtful;
}

const char* VerdictName(Verdict verdict) {
  for (const VerdictNameRow& row : kVerdictNames) {
    if (row.verdict == verdict) return row.name;
  }
  return "undetermined";
}

void WriteSecondOpinion(EstimationContext& context, const SecondOpinion& o) {
  AppendLog(context,
            "====== 検算(回転周期と自己申告) ==============================================\r\n");
  AppendSelfReport(context, o.reported);
  if (o.period.rpm > 0) {
    AppendLog(context, "回転周期からの回転数　：　%.1f rpm\r\n", o.period.rpm);
  } else {
    AppendLog(context, "回転周期からの回転数　：　求まらず\r\n");
  }
  AppendZone(context, "　外周　　　　　　　　", o.period.outer);
  AppendZone(context, "　内周　　　　　　　　", o.period.inner);
  AppendVerdict(context, o);
  AppendLogNotify(context,
                  "------------------------------------------------------------"
                  "------------------\r\n\r\n");
}

}  // namespace qv
