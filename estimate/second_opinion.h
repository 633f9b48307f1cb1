// A second opinion beside the report: the drive's own reported rotation rate,
// the revolution period of the same reads, and a verdict on the report's
// speed; written as a block after the report's closing rule.
#pragma once

#include "drive/reported_rotation.h"
#include "estimate/period_combination.h"

namespace qv {

struct EstimationContext;

enum class Verdict {
  kAgree,           // the report's speed and the period agree within 1 %
  kReportDoubtful,  // they do not, or the report has no speed
  kNonRotating,     // the drive reports a medium that does not rotate
  kUndetermined,    // no period, and the drive does not say why
};

struct SecondOpinion {
  // The quick run has no report: its verdict weighs the drive's own rate.
  bool againstSelfReport = false;
  int reportRpm = 0;          // the report's speed, 0 when it failed
  bool reportLabelled = false;  // the report marked its own speed doubtful
  RunPeriod period;
  ReportedRotation reported;
  Verdict verdict = Verdict::kUndetermined;
};

// The report's speed from its two zones, as its speed line prints it; 0 when
// both failed.
int ReportSpeed(int outerSpeed, int innerSpeed);

Verdict JudgeSecondOpinion(int reportRpm, const RunPeriod& period,
                           const ReportedRotation& reported);

// The name of every verdict, as the JSON result and the metrics carry it:
// one row per verdict, so that whatever lists the verdicts lists them all.
struct VerdictNameRow {
  Verdict verdict;
  const char* name;
};
inline constexpr VerdictNameRow kVerdictNames[] = {
    {Verdict::kAgree, "agree"},
    {Verdict::kReportDoubtful, "report-doubtful"},
    {Verdict::kNonRotating, "non-rotating"},
    {Verdict::kUndetermined, "undetermined"},
};

const char* VerdictName(Verdict verdict);  // from kVerdictNames

// Appends the block, from its title line to its closing rule and an empty
// line, through the context's log; the last line is notified.
void WriteSecondOpinion(EstimationContext& context, const SecondOpinion& o);

}  // namespace qv
