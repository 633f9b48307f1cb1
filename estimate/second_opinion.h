// A second opinion beside the report: the drive's own reported rotation rate,
// the revolution period of the same reads, and a verdict on the report's
// speed; written as a block after the report's closing rule.
#pragma once

#include <string>

#include "drive/reported_rotation.h"
#include "estimate/period_combination.h"

namespace qv {

struct EstimationContext;

enum class Verdict {
  kAgree,              // the speed checked and the period agree within 1 %
  kReportDoubtful,     // they do not, the report has no speed or doubts it
  kSelfReportDiffers,  // the drive's own word is more than 1 % off the period
  kNonRotating,        // the drive reports a medium that does not rotate
  kNoSelfReport,       // a quick run's period with no claim to check
  kUndetermined,       // no period to go by, or too weak a one
};

// The drive's own rate against the period: unchecked without a trusted
// period or a claim.
enum class SelfReportCheck { kUnchecked, kAgrees, kDiffers };

// Probes that a full run's second opinion adds after the report where the
// report's own probes leave the period undetermined or weak: the quick run's,
// whose strides are whole physical blocks.
struct AddedProbes {
  int probes = 0;       // the zones' probes analysed; 0: none added
  bool failed = false;  // a probe's reads failed, which ended them
  double driveSeconds = 0;  // what all their reads took
  RunPeriod period;     // theirs alone
  bool used = false;    // the second opinion's period is theirs
  RunPeriod replaced;   // where used, the report's own probes' period
};

struct SecondOpinion {
  // The quick run has no report: its verdict weighs the drive's own rate.
  bool againstSelfReport = false;
  int reportRpm = 0;          // the report's speed, 0 when it failed
  bool reportLabelled = false;  // the report marked its own speed doubtful
  RunPeriod period;
  AddedProbes added;
  ReportedRotation reported;
  Verdict verdict = Verdict::kUndetermined;
  SelfReportCheck selfCheck = SelfReportCheck::kUnchecked;
};

// The report's speed from its two zones, as its speed line prints it; 0 when
// both failed.
int ReportSpeed(int outerSpeed, int innerSpeed);

// Sets o.verdict and o.selfCheck from the rest of `o`.
void JudgeSecondOpinion(SecondOpinion& o);

// The name of every verdict, as the JSON result and the metrics carry it:
// one row per verdict, so that whatever lists the verdicts lists them all.
struct VerdictNameRow {
  Verdict verdict;
  const char* name;
};
inline constexpr VerdictNameRow kVerdictNames[] = {
    {Verdict::kAgree, "agree"},
    {Verdict::kReportDoubtful, "report-doubtful"},
    {Verdict::kSelfReportDiffers, "self-report-differs"},
    {Verdict::kNonRotating, "non-rotating"},
    {Verdict::kNoSelfReport, "no-self-report"},
    {Verdict::kUndetermined, "undetermined"},
};

const char* VerdictName(Verdict verdict);  // from kVerdictNames
const char* SelfReportCheckName(SelfReportCheck check);  // "agrees", ... or null

// The verdict in a few words with the period and how sure it is
// ("検算：一致 (周期 7200.0 rpm, 信頼度 高い)"), for headers.
std::string VerdictSummary(const SecondOpinion& o);

// Appends the block, from its title line to its closing rule and an empty
// line, through the context's log; the last line is notified.
void WriteSecondOpinion(EstimationContext& context, const SecondOpinion& o);

}  // namespace qv
