/*
 * Judges a revolution period against the report's speed or the drive's own claimed rate, and
 * writes the outcome as a log block. JudgeSecondOpinion first derives the self check and the
 * verdict from the period, the claim and the report's figures; the writing functions then only
 * read the SecondOpinion, so judging must come before writing. The same verdicts serve both kinds
 * of run, and againstSelfReport decides which speed they speak of and how they are worded. Reasons
 * drawn from the reads follow only where the outcome needs explaining.
 */
#include "estimate/second_opinion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "estimate/estimation_context.h"

namespace qv {

namespace {

// A share of the period, not a count of rpm: against 7200 rpm, a speed of 7250 is 0.69 % off and
// agrees, while 7300 is 1.39 % off and does not.
constexpr double kAgreeWithin = 0.01;
// Where this share of reads came faster than the platter, a cache answered.
constexpr double kCacheShare = 0.2;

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
    // The probe counts are shown even without a period, so the reader can tell a zone that was
    // tried from one that was not.
    AppendLog(context, "%s：　-- (%d/%d 回)\r\n", label, zone.probesUsed,
              zone.probesTried);
  }
}

// How sure the block is of the period, in words that end a sentence.
const char* Sureness(Confidence c) {
  switch (c) {
    case Confidence::kHigh: return "が確かです";
    case Confidence::kMedium: return "がおそらく正しい値です";
    // Whatever ranks below medium is offered as a reference value only.
    default: return "は参考値です";
  }
}

bool Trusted(const RunPeriod& p) {
  // This compares enumerator order, so Confidence must stay declared from weakest to strongest.
  return p.rpm > 0 && p.confidence >= Confidence::kMedium;
}

// The sign is kept, so 5400 against a period of 7200 gives -25. The period must not be zero;
// callers test it or rely on a verdict that implies one.
double OffPercent(double rpm, double period) { return (rpm / period - 1) * 100; }

constexpr const char* kVerdictLabel = "判定　　　　　　　　　：　";
constexpr const char* kReasonLabel = "理由　　　　　　　　　：　";

void AppendPeriodLine(EstimationContext& context, const RunPeriod& p) {
  if (p.rpm <= 0) {
    AppendLog(context, "回転周期からの回転数　：　求まらず\r\n");
    return;
  }
  const ZonePeriod* zones[] = {&p.outer, &p.inner};
  int used = 0;
  int tried = 0;
  int strides = 0;
  double spread = 0;
  for (const ZonePeriod* z : zones) {
    used += z->probesUsed;
    tried += z->probesTried;
    strides += z->strides;
    // The line shows the worse spread of the two zones, and a zone without a period has none to
    // contribute. The probe and stride counts above include both zones regardless.
    if (z->rpm > 0) spread = std::max(spread, z->spreadPercent);
  }
  AppendLog(context,
            "回転周期からの回転数　：　%.1f rpm (信頼度 %s: %d/%d 回, stride %d 種, "
            "ばらつき %.2f %%, 検査 %d/%d 合格)\r\n",
            p.rpm, TextOf(p.confidence).log, used, tried, strides, spread,
            p.checksPassed, p.checksMade);
}

// What the probes added after the report gave, and which period the block
// goes by.
void AppendAddedProbes(EstimationContext& context, const AddedProbes& a) {
  // No probes and no failure means none were added, so the block stays silent. No probes with a
  // failure means the reads broke off before one could be analysed.
  if (a.probes == 0 && !a.failed) return;
  constexpr const char* kLabel = "追加の測定　　　　　　：　";
  if (a.probes == 0) {
    AppendLog(context, "%s読み出しに失敗しました\r\n", kLabel);
    return;
  }
  char made[160];
  std::snprintf(made, sizeof made,
                "物理ブロック単位の stride で外周・内周 計 %d 回 (読み出し %.1f 秒%s)",
                a.probes, a.driveSeconds, a.failed ? ", 途中で失敗" : "");
  if (a.used) {
    const RunPeriod& own = a.replaced;
    // The report's own period was replaced either because it was weak, when its confidence is
    // named, or because it was missing, when only a reason can be given.
    if (own.rpm > 0) {
      AppendLog(context,
                "%s%s。レポートの測定の周期 %.1f rpm は信頼度が%sため、こちらの周期を採りました\r\n",
                kLabel, made, own.rpm, TextOf(own.confidence).log);
    } else {
      AppendLog(context,
                "%s%s。レポートの測定では周期が求まらず (%s)、こちらの周期を採りました\r\n",
                kLabel, made, TextOf(own.reason).log);
    }
  } else if (a.period.rpm > 0) {
    AppendLog(context,
              "%s%s、周期 %.1f rpm (信頼度 %s)。レポートの測定の周期を採りました\r\n",
              kLabel, made, a.period.rpm, TextOf(a.period.confidence).log);
  } else {
    AppendLog(context, "%s%s、周期は求まりません (%s)\r\n", kLabel, made,
              TextOf(a.period.reason).log);
  }
}

// The drive's own claim against a trusted period, as a clause.
void AppendSelfReportDiffers(EstimationContext& context, const SecondOpinion& o,
                             const char* before) {
  // Reached only when the self check found a difference, which JudgeSecondOpinion records only for
  // a period above zero, so the percentage below is defined.
  const double period = o.period.rpm;
  if (o.reported.kind == ReportedRotation::Kind::kNonRotating) {
    AppendLog(context,
              "%s%sドライブは回転しない媒体と申告していますが、読み出し時間には %.1f rpm "
              "の回転周期がはっきり見えます。ドライブの申告と計測が食い違っています\r\n",
              kVerdictLabel, before, period);
    return;
  }
  AppendLog(context,
            "%s%sドライブの自己申告 %d rpm は周期の %.1f rpm と %.1f %% ずれています。"
            "申告と実際の回転数が違います\r\n",
            kVerdictLabel, before, o.reported.rpm, period,
            OffPercent(o.reported.rpm, period));
}

// The verdict of the quick run, which weighs the drive's own rate.
void AppendSelfReportVerdict(EstimationContext& context, const SecondOpinion& o) {
  const double period = o.period.rpm;
  switch (o.verdict) {
    case Verdict::kAgree:
      // In a quick run reportRpm holds the drive's claimed rate, not a report's speed, which is
      // why it is printed as the self-report.
      AppendLog(context, "%s一致 (自己申告 %d rpm と周期 %.1f rpm の差 %.2f %%)\r\n",
                kVerdictLabel, o.reportRpm, period,
                std::fabs(o.reportRpm / period - 1) * 100);
      return;
    case Verdict::kSelfReportDiffers:
      return AppendSelfReportDiffers(context, o, "");
    case Verdict::kNoSelfReport:
      AppendLog(context, "%sドライブは回転数を申告しません。周期の %.1f rpm %s\r\n",
                kVerdictLabel, period, Sureness(o.period.confidence));
      return;
    default:
      return;
  }
}

void AppendVerdict(EstimationContext& context, const SecondOpinion& o) {
  const double period = o.period.rpm;
  const char* sure = Sureness(o.period.confidence);
  switch (o.verdict) {
    case Verdict::kAgree:
    case Verdict::kSelfReportDiffers:
    case Verdict::kNoSelfReport:
      // These three verdicts mean different things in the two kinds of run, so the quick run's
      // wording branches off before the report is mentioned.
      if (o.againstSelfReport) return AppendSelfReportVerdict(context, o);
      // In a full run this verdict is given only after the report itself was found to agree with
      // the period. The leading clause says so, lest the reader take the complaint about the drive
      // as one about the report.
      if (o.verdict == Verdict::kSelfReportDiffers) {
        char before[160];
        std::snprintf(before, sizeof before,
                      "レポート %d rpm と周期 %.1f rpm は一致しますが、", o.reportRpm,
                      period);
        return AppendSelfReportDiffers(context, o, before);
      }
      AppendLog(context, "%s一致 (レポート %d rpm と周期 %.1f rpm の差 %.2f %%)\r\n",
                kVerdictLabel, o.reportRpm, period,
                std::fabs(o.reportRpm / period - 1) * 100);
      return;
    case Verdict::kReportDoubtful:
      // The missing period is handled first because the branches below divide by it.
      if (period <= 0) {
        AppendLog(context,
                  o.reportRpm == 0
                      ? "%sレポートは回転数を出せませんでした。周期も求まりません\r\n"
                      : "%sレポート自身が回転数をあやしいとしています。周期からは確かめられません\r\n",
                  kVerdictLabel);
      } else if (o.reportRpm == 0) {
        AppendLog(context, "%sレポートは回転数を出せませんでした。周期の %.1f rpm %s\r\n",
                  kVerdictLabel, period, sure);
      } else if (std::fabs(o.reportRpm / period - 1) <= 0.01) {
        // The report can be within 1 % and still land here, since its own doubtful mark decides
        // the verdict before the speeds are compared.
        AppendLog(context,
                  "%sレポートの %d rpm は周期と %.1f %% の差ですが、レポート自身があやしいとしています。周期の %.1f rpm %s\r\n",
                  kVerdictLabel, o.reportRpm, OffPercent(o.reportRpm, period), period, sure);
      } else if (o.reportLabelled) {
        AppendLog(context,
                  "%sレポートの %d rpm は周期と %.1f %% ずれています。周期の %.1f rpm %s\r\n",
                  kVerdictLabel, o.reportRpm, OffPercent(o.reportRpm, period), period, sure);
      } else {
        AppendLog(context,
                  "%sレポートの %d rpm は印こそ付いていませんが、周期と %.1f %% ずれていて当てになりません。周期の %.1f rpm %s\r\n",
                  kVerdictLabel, o.reportRpm, OffPercent(o.reportRpm, period), period, sure);
      }
      // A verdict can name only one fault, so when the drive's claim is off as well as the report,
      // the self check carries that second finding to here.
      if (o.selfCheck == SelfReportCheck::kDiffers) {
        AppendSelfReportDiffers(context, o, "また、");
      }
      return;
    case Verdict::kNonRotating:
      AppendLog(context,
                "%s回転しない媒体(SSD など)です。読み出し時間から回転数は出せません\r\n",
                kVerdictLabel);
      return;
    case Verdict::kUndetermined:
      // A period can exist and still settle nothing: it disagreed with the speed checked but was
      // too weak to overrule it.
      if (period > 0) {
        AppendLog(context,
                  "%s検算できません (周期 %.1f rpm は信頼度が低く、判定には使えません)\r\n",
                  kVerdictLabel, period);
      } else {
        AppendLog(context, "%s検算できません (%s)\r\n", kVerdictLabel,
                  TextOf(o.period.reason).log);
      }
      return;
  }
}

// Why the reads gave the report or the period trouble, where they show it.
void AppendReasons(EstimationContext& context, const SecondOpinion& o) {
  const RunPeriod& p = o.period;
  const ZonePeriod* zones[] = {&p.outer, &p.inner};
  for (const ZonePeriod* z : zones) {
    // Tested for each zone by itself, so both can get a line; without a known passage time there
    // is no figure to compare with.
    if (z->regime == ZoneRegime::kTurnWaiting && z->passageMs > 0) {
      AppendLog(context,
                "%s1 回の読み出しに、stride の通過 %.2f ms より長くかかり、毎回1周待っています (%s)\r\n",
                kReasonLabel, z->passageMs, z == &p.outer ? "外周" : "内周");
    }
  }
  double fast = 0;
  // The zone with the larger share speaks for the run: 0.05 and 0.30 print as 30 %, while 0.05 and
  // 0.10 stay under the threshold and print nothing.
  for (const ZonePeriod* z : zones) fast = std::max(fast, z->fastShare);
  if (fast >= kCacheShare) {
    AppendLog(context,
              "%s読み出しの %.0f %% がプラッタより速く返っています (ドライブのキャッシュが答えています)\r\n",
              kReasonLabel, fast * 100);
  }
  if (p.reason == PeriodReason::kNoRhythm) {
    AppendLog(context,
              "%s読み出し時間がほぼ一定で、トラックの切れ目が見えません (回転しない媒体か、キャッシュが全部に答えています)\r\n",
              kReasonLabel);
  }
  if (p.reason == PeriodReason::kStall) {
    AppendLog(context,
              "%s遅い読み出しが stride によらず同じ時間間隔で現れます (ホスト側の周期的な停止で、回転ではありません)\r\n",
              kReasonLabel);
  }
  // The line says which zone's period was taken, so it needs a period to exist.
  if (p.zonesDiffer && p.rpm > 0) {
    AppendLog(context,
              "%s外周と内周の周期が合わず、周期の合う測定が多い方 (外周 %d/%d 回, 内周 %d/%d 回) を採りました\r\n",
              kReasonLabel, p.outer.probesUsed, p.outer.probesTried,
              p.inner.probesUsed, p.inner.probesTried);
  }
}

// Disagreeing zones are explained whatever the verdict. Beyond that, a quick run explains only a
// missing period, and a full run explains a doubtful report or an undetermined outcome.
bool NeedsReasons(const SecondOpinion& o) {
  if (o.period.zonesDiffer) return true;
  if (o.againstSelfReport) return o.period.rpm <= 0;
  return o.verdict == Verdict::kReportDoubtful || o.verdict == Verdict::kUndetermined;
}

}  // namespace

std::string VerdictSummary(const SecondOpinion& o) {
  std::string text = "検算：";
  switch (o.verdict) {
    case Verdict::kAgree: text += "一致"; break;
    case Verdict::kReportDoubtful: text += "レポートは当てになりません"; break;
    case Verdict::kSelfReportDiffers:
      // The self check differs only for a claimed rate or a claim of no rotation, so whatever is
      // not a rate here is the latter.
      text += o.reported.kind == ReportedRotation::Kind::kRate
                  ? "自己申告 " + std::to_string(o.reported.rpm) + " rpm は実際と違います"
                  : std::string("回転しないという申告と計測が食い違います");
      break;
    case Verdict::kNonRotating: text += "回転しない媒体"; break;
    case Verdict::kNoSelfReport: text += "自己申告なし"; break;
    case Verdict::kUndetermined: text += "できません"; break;
  }
  // Added for weak periods too; the confidence beside it tells the reader how far to rely on it.
  if (o.period.rpm > 0) {
    char period[96];
    std::snprintf(period, sizeof period, " (周期 %.1f rpm, 信頼度 %s)", o.period.rpm,
                  TextOf(o.period.confidence).log);
    text += period;
  }
  return text;
}

// Zero stands for a failed zone, so the other zone's speed is taken alone instead of being halved
// by the mean. With both present, 7198 and 7203 give 7201.
int ReportSpeed(int outerSpeed, int innerSpeed) {
  if (outerSpeed == 0) return innerSpeed;
  if (innerSpeed == 0) return outerSpeed;
  return static_cast<int>((innerSpeed + outerSpeed + 1) * 0.5);
}

// The order of the tests sets their priority. The self check is settled first because later
// verdicts use it. A claim of no rotation then ends the matter unless the period is strong. A
// quick run is judged next, against the claim alone. Only a full run reaches the tests of the
// report, where its own failure or doubt comes before any comparison.
void JudgeSecondOpinion(SecondOpinion& o) {
  const RunPeriod& period = o.period;
  const bool trusted = Trusted(period);
  const bool strong = period.rpm > 0 && period.confidence == Confidence::kHigh;
  const ReportedRotation::Kind kind = o.reported.kind;
  o.selfCheck = SelfReportCheck::kUnchecked;
  // A claimed rate is checked against a period of medium confidence or better, but contradicting a
  // claim of no rotation takes high confidence.
  if (trusted && kind == ReportedRotation::Kind::kRate) {
    o.selfCheck = std::fabs(o.reported.rpm / period.rpm - 1) <= kAgreeWithin
                      ? SelfReportCheck::kAgrees
                      : SelfReportCheck::kDiffers;
  } else if (strong && kind == ReportedRotation::Kind::kNonRotating) {
    // The drive's word does not outweigh a clean period from many probes.
    o.selfCheck = SelfReportCheck::kDiffers;
  }
  const bool differs = o.selfCheck == SelfReportCheck::kDiffers;
  // Even a medium-confidence period gives way here, in both kinds of run.
  if (kind == ReportedRotation::Kind::kNonRotating && !strong) {
    o.verdict = Verdict::kNonRotating;
    return;
  }
  if (o.againstSelfReport) {
    if (period.rpm <= 0) {
      o.verdict = Verdict::kUndetermined;
    } else if (differs) {
      o.verdict = Verdict::kSelfReportDiffers;
    } else if (kind == ReportedRotation::Kind::kRate) {
      // A weak period may confirm a claim but not refute it. With low confidence, a claim of 7200
      // against 7190 is 0.14 % off and agrees; against 5400 it is 33 % off and stays undetermined,
      // since the self check was never made.
      o.verdict = std::fabs(o.reported.rpm / period.rpm - 1) <= kAgreeWithin
                      ? Verdict::kAgree
                      : Verdict::kUndetermined;
    } else {
      // What remains is a period with no claim beside it: the drive reported no rate or gave no
      // answer.
      o.verdict = Verdict::kNoSelfReport;
    }
    return;
  }
  // The report's own grade counts, whatever the period says.
  if (o.reportRpm == 0 || o.reportLabelled) {
    o.verdict = Verdict::kReportDoubtful;
    return;
  }
  if (period.rpm <= 0) {
    o.verdict = Verdict::kUndetermined;
    return;
  }
  if (std::fabs(o.reportRpm / period.rpm - 1) <= kAgreeWithin) {
    // The report has passed, so the only open question is whether the drive's claim fits the same
    // period.
    o.verdict = differs ? Verdict::kSelfReportDiffers : Verdict::kAgree;
    return;
  }
  // Only a trusted period may put the report in doubt; with a weak one, the mismatch could lie on
  // either side.
  o.verdict = trusted ? Verdict::kReportDoubtful : Verdict::kUndetermined;
}

const char* VerdictName(Verdict verdict) {
  for (const VerdictNameRow& row : kVerdictNames) {
    if (row.verdict == verdict) return row.name;
  }
  // A value without a row in the table reads the same as an undetermined verdict.
  return "undetermined";
}

const char* SelfReportCheckName(SelfReportCheck check) {
  switch (check) {
    // Null means that no check was made, so callers must test for it before using the name as
    // text.
    case SelfReportCheck::kUnchecked: return nullptr;
    case SelfReportCheck::kAgrees: return "agrees";
    case SelfReportCheck::kDiffers: return "differs";
  }
  return nullptr;
}

void WriteSecondOpinion(EstimationContext& context, const SecondOpinion& o) {
  AppendLog(context,
            "====== 検算(回転周期と自己申告) ==============================================\r\n");
  AppendSelfReport(context, o.reported);
  AppendPeriodLine(context, o.period);
  AppendZone(context, "　外周　　　　　　　　", o.period.outer);
  AppendZone(context, "　内周　　　　　　　　", o.period.inner);
  AppendAddedProbes(context, o.added);
  AppendVerdict(context, o);
  // Reasons come after the verdict they explain and before the closing rule, so the block still
  // ends with its notified line.
  if (NeedsReasons(o)) AppendReasons(context, o);
  AppendLogNotify(context,
                  "------------------------------------------------------------"
                  "------------------\r\n\r\n");
}

}  // namespace qv
