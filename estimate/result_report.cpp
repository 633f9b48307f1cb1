/*
 * Turns one run's measurements into the graded text report and returns its conclusions as
 * ReportFacts. The clock correction comes first and changes the measurements in place, so the
 * speed verdict, access times, transfer rates and zone ratios that follow all rest on corrected
 * values. The verdict merges the two zones' speeds and grades them by variation and acceptance. A
 * remarks line at the end shows the figures behind that grade.
 */
#include "estimate/result_report.h"

#include <cstdio>

#include "estimate/estimation_context.h"
#include "platform/version.h"

namespace qv {

namespace {

constexpr const char* kDoubtful = " あやしい";
constexpr const char* kNoGood = "だめっぽい";

// One quotient of the inner-to-outer line: "--.-" where it is undefined.
void FormatRatio(char (&out)[32], double inner, double outer) {
  // An outer rate of zero would make the division meaningless; otherwise 60 inside against 120
  // outside prints as 50.0.
  if (outer > 0) {
    std::snprintf(out, sizeof out, "%4.1f", inner / outer * 100);
  } else {
    std::snprintf(out, sizeof out, "--.-");
  }
}

void AppendRatioLine(EstimationContext& context, const RunMeasurements& m) {
  // Both zones need a speed before any ratio is shown; one failed zone blanks all four.
  if (m.outerSpeed <= 0 || m.innerSpeed <= 0) {
    AppendLog(context,
              "内外周速度比(最小最大)：　　--.- %%,　--.- %%　　／　　　　--.- "
              "%%,　--.- %%\r\n");
    return;
  }
  char sustainedTypical[32], sustainedExtreme[32], burstTypical[32],
      burstExtreme[32];
  FormatRatio(sustainedTypical, m.inner.typicalSustained,
              m.outer.typicalSustained);
  FormatRatio(sustainedExtreme, m.inner.extremeSustained,
              m.outer.extremeSustained);
  FormatRatio(burstTypical, m.inner.typicalBurst, m.outer.typicalBurst);
  FormatRatio(burstExtreme, m.inner.extremeBurst, m.outer.extremeBurst);
  AppendLog(context,
            "内外周比(平均,最大小) ：　　%s %%,　%s %%　　／　　　　%s %%,　%s "
            "%%\r\n",
            sustainedTypical, sustainedExtreme, burstTypical, burstExtreme);
}

// A reference clock that stood still, or ran a thousand times off the
// counter, measured no run: dividing by its factor would leave no figure
// (or one beyond every integer), so it corrects nothing.
bool IsUsableCorrection(double c) { return c >= 0.001 && c <= 1000; }

void AppendRateLine(EstimationContext& context, const char* label,
                    double sustained, double burst, double ratio) {
  AppendLog(context,
            "転送速度(%s) 　：　sustained %5.1f MB/s ／ burst %5.1f MB/s ＝ "
            "%5.1f %%\r\n",
            label, sustained, burst, ratio);
}

}  // namespace

const char* GradeLabel(double variation, double acceptance) {
  if (variation > 0.1 || acceptance < 0.3) return kNoGood;
  if (variation > 0.01 || acceptance < 0.8) return kDoubtful;
  return "";
}

SpeedVerdict JudgeSpeed(std::int32_t outerSpeed, std::int32_t innerSpeed,
                        const ZoneSummary& outer, const ZoneSummary& inner) {
  SpeedVerdict v;
  char text[100];
  if (outerSpeed == 0 && innerSpeed == 0) {
    // Variation and acceptance stay 0 here, and an acceptance of 0 is below 0.3, so a failed run
    // gets the lowest grade without a special case.
    std::snprintf(text, sizeof text, "失敗");
  } else if (outerSpeed == 0) {
    std::snprintf(text, sizeof text, "%d rpm (内周のみ)", innerSpeed);
    // Only the zone that succeeded is graded; averaging in the failed one would distort both
    // figures.
    v.variation = inner.rpmVariation;
    v.acceptance = inner.meanAcc;
  } else if (innerSpeed == 0) {
    std::snprintf(text, sizeof text, "%d rpm (外周のみ)", outerSpeed);
    v.variation = outer.rpmVariation;
    v.acceptance = outer.meanAcc;
  } else {
    // Adding 1 before halving rounds a half upwards: 7200 and 7203 give 7202. ReportSpeed repeats
    // this formula, so the two must change together or the second opinion would check a speed the
    // report did not print.
    std::snprintf(text, sizeof text, "%d rpm",
                  static_cast<int>((innerSpeed + outerSpeed + 1) * 0.5));
    v.variation = (outer.rpmVariation + inner.rpmVariation) * 0.5;
    v.acceptance = (outer.meanAcc + inner.meanAcc) * 0.5;
  }
  v.text = text;
  v.label = GradeLabel(v.variation, v.acceptance);
  return v;
}

// The factor must be nonzero, which WriteResultReport ensures by its range test. The
// sustained-to-burst ratios are left alone, since dividing both rates by the same factor does not
// change their quotient.
void ApplyClockCorrection(double c, RunMeasurements& m) {
  // Speeds and rates were counted per counter second and the access times
  // in counter seconds, while c is reference time over counter time: a true
  // second lasted c counter seconds' worth of reference time, so rates are
  // divided by c and times multiplied by it.
  m.outerSpeed = static_cast<std::int32_t>(m.outerSpeed / c);
  // The cast drops the fraction: 7200 at a factor of 1.01 becomes 7128, not 7129.
  m.innerSpeed = static_cast<std::int32_t>(m.innerSpeed / c);
  m.accessWhole *= c;
  m.accessFirstTenth *= c;
  for (ZoneSummary* zone : {&m.outer, &m.inner}) {
    zone->typicalBurst /= c;
    zone->extremeBurst /= c;
    zone->typicalSustained /= c;
    zone->extremeSustained /= c;
  }
}

// The caller's measurements hold the corrected values afterwards, so writing a report twice from
// the same object could correct them twice.
ReportFacts WriteResultReport(EstimationContext& context, RunMeasurements& m) {
  ReportFacts facts;
  AppendLogNotify(context,
                  "====== Quenvarix v%s === 結果レポート "
                  "=====================================\r\n",
                  GetVersionString());
  AppendLog(context, "対象 HDD　　　　　　　：　");
  context.AppendText(m.description.c_str());  // whole, as in the progress log
  AppendLog(context, "\r\n");

  std::string& remarks = facts.remarks;
  // The correction is read only after CheckClocks has returned true, and it must be applied before
  // the verdict and the rate lines below.
  if (m.clocks.CheckClocks(nullptr) && IsUsableCorrection(m.clocks.correction)) {
    facts.corrected = true;
    const double c = m.clocks.correction;
    ApplyClockCorrection(c, m);
    char note[64];
    std::snprintf(note, sizeof note, "QPC[補正%.2f]", c);
    remarks = note;
  }

  facts.verdict = JudgeSpeed(m.outerSpeed, m.innerSpeed, m.outer, m.inner);
  AppendLog(context, "回転数(推定)　　　　　：　%s%s\r\n", facts.verdict.text.c_str(),
            facts.verdict.label);
  AppendLog(context, "平均アクセスタイム　　：　%4.1f msec\r\n",
            m.accessWhole * 1000);
  AppendLog(context, "同上(先頭10%%の領域) 　：　%4.1f msec\r\n",
            m.accessFirstTenth * 1000);

  AppendRateLine(context, "外周,最大", m.outer.extremeSustained,
                 m.outer.extremeBurst, m.outer.extremeRatio);
  AppendRateLine(context, "外周,平均", m.outer.typicalSustained,
                 m.outer.typicalBurst, m.outer.typicalRatio);
  AppendRateLine(context, "内周,平均", m.inner.typicalSustained,
                 m.inner.typicalBurst, m.inner.typicalRatio);
  AppendRateLine(context, "内周,最小", m.inner.extremeSustained,
                 m.inner.extremeBurst, m.inner.extremeRatio);
  AppendRatioLine(context, m);

  char zones[160];
  // Variation is printed in percent but graded as a fraction: 0.012 shows as v1.20 and is over the
  // 0.01 limit. Acceptance is printed on the scale it is graded on.
  std::snprintf(zones, sizeof zones, "外[%d/%d,v%.2f,a%.2f]内[%d/%d,v%.2f,a%.2f]",
                m.outer.successes, m.outer.trials, m.outer.rpmVariation * 100,
                m.outer.meanAcc, m.inner.successes, m.inner.trials,
                m.inner.rpmVariation * 100, m.inner.meanAcc);
  // Appended, so that a clock note set above stays in front of the zone figures.
  remarks += zones;
  AppendLog(context, "備考　　　　　　　　　：　%s\r\n", remarks.c_str());
  AppendLogNotify(context,
                  "------------------------------------------------------------"
                  "------------------\r\n\r\n");
  return facts;
}

}  // namespace qv
