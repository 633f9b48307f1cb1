/*
 * Renders the metrics of a list of drives as Prometheus text, one metric after another.
 * PrometheusText() fixes the order and picks the values; MetricsText writes each metric's head and
 * then its series, and gathers the text. Small functions map a drive to a state name, and the name
 * tables serve both these functions and the lists of possible states. A name that a function
 * returns must therefore also be in the list passed with it, or the drive's series are all 0.
 */
#include "ui/cli/prometheus_metrics.h"

#include <cstdio>
#include <functional>
#include <optional>

namespace qv::cli {

namespace {

using Kind = ReportedRotation::Kind;

struct PeriodStateRow {
  PeriodReason reason;
  const char* name;
};
// A row added here reaches both the lookup and the exported set of states; "found" and
// "not-measured" come from other facts and are added by hand in PrometheusText().
constexpr PeriodStateRow kPeriodStates[] = {
    {PeriodReason::kNoRhythm, "no-rhythm"},
    {PeriodReason::kTooFewProbes, "too-few-probes"},
    {PeriodReason::kZonesDisagree, "zones-disagree"},
};

struct SelfReportStateRow {
  Kind kind;
  const char* name;
};
constexpr SelfReportStateRow kSelfReportStates[] = {
    {Kind::kRate, "rate"},
    {Kind::kNotReported, "not-reported"},
    {Kind::kNonRotating, "non-rotating"},
    {Kind::kNoAnswer, "no-answer"},
};

// The order decides: a drive that never ran has no period whatever its fields hold, and a positive
// rpm wins over any reason.
const char* PeriodState(const DriveMetrics& d) {
  if (!d.ran) return "not-measured";
  if (d.opinion.period.rpm > 0) return "found";
  for (const PeriodStateRow& row : kPeriodStates) {
    if (row.reason == d.opinion.period.reason) return row.name;
  }
  return "not-measured";  // the run failed before its period
}

// A quick run answers "quick-run" before its success is looked at, even when it failed. A full run
// that succeeded without a positive rpm counts as "failed".
const char* ReportState(const DriveMetrics& d) {
  if (!d.ran) return "not-measured";
  if (d.quick) return "quick-run";
  return d.success && d.opinion.reportRpm > 0 ? "found" : "failed";
}

// A kind without a row in the table is reported like a drive that gave no answer.
const char* SelfReportState(const DriveMetrics& d) {
  if (!d.asked) return "not-asked";
  for (const SelfReportStateRow& row : kSelfReportStates) {
    if (row.kind == d.opinion.reported.kind) return row.name;
  }
  return "no-answer";
}

// Returned without braces, so that StateSet() can append its own label; Series() adds the braces.
std::string Labels(const DriveMetrics& d) {
  return "device=\"" + EscapeLabelValue(d.device) + "\",model=\"" +
         EscapeLabelValue(d.model) + "\",serial=\"" +
         EscapeLabelValue(d.serial) + "\"";
}

// Keeps a reference to the drives, so the list must outlive this object. Each method loops over
// the drives inside one metric, because the format wants all series of a metric together under its
// head.
class MetricsText {
 public:
  explicit MetricsText(const std::vector<DriveMetrics>& drives)
      : drives_(drives) {}

  // One series per drive where `value` gives one; `format` prints it.
  void Gauge(const char* name, const char* help, const char* format,
             const std::function<std::optional<double>(const DriveMetrics&)>& value) {
    // The head is written even when no drive has a value, so a metric can appear without any
    // series.
    Head(name, help);
    for (const DriveMetrics& d : drives_) {
      if (const std::optional<double> v = value(d)) Series(name, Labels(d), format, *v);
    }
  }

  // A set of states with one series per state and drive: 1 for the drive's
  // state, 0 for the others; drives for which `state` gives null have none.
  void StateSet(const char* name, const char* help, const char* label,
                const std::vector<const char*>& states,
                const std::function<const char*(const DriveMetrics&)>& state) {
    Head(name, help);
    for (const DriveMetrics& d : drives_) {
      const char* current = state(d);
      if (current == nullptr) continue;
      for (const char* s : states) {
        const std::string labels = Labels(d) + "," + label + "=\"" +
                                   EscapeLabelValue(s) + "\"";
        // Compared by content, since equal names may be different pointers. A drive whose period
        // was found gets 1 for "found" and 0 for the four other period states.
        Series(name, labels, "%.0f", std::string(s) == current ? 1 : 0);
      }
    }
  }

  // How many drives `state` puts into each of `states`: one series per
  // state, without the drive's labels.
  void Count(const char* name, const char* help, const char* label,
             const std::vector<const char*>& states,
             const std::function<const char*(const DriveMetrics&)>& state) {
    Head(name, help);
    for (const char* s : states) {
      int count = 0;
      // Each match adds 1. Unlike in StateSet(), `state` must not return null here, as a string
      // cannot be compared with a null pointer. With no drives every state is still written, as 0.
      for (const DriveMetrics& d : drives_) count += std::string(s) == state(d);
      Series(name, std::string(label) + "=\"" + s + "\"", "%.0f", count);
    }
  }

  const std::string& text() const { return text_; }

 private:
  void Head(const char* name, const char* help) {
    text_ += std::string("# HELP ") + name + " " + help + "\n";
    text_ += std::string("# TYPE ") + name + " gauge\n";
  }

  void Series(const char* name, const std::string& labels, const char* format,
              double value) {
    char number[64];
    // The value is passed as a double, so `format` must be a floating-point one: whole numbers and
    // flags use "%.0f", not "%d".
    std::snprintf(number, sizeof number, format, value);
    text_ += std::string(name) + "{" + labels + "} " + number + "\n";
  }

  const std::vector<DriveMetrics>& drives_;
  std::string text_;
};

// Both arguments are computed before the call, so `value` must be readable even when `known` is
// false.
std::optional<double> When(bool known, double value) {
  return known ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

// One pass over the input, so the added backslashes are not escaped again: a"b\c becomes a\"b\\c.
std::string EscapeLabelValue(const std::string& value) {
  std::string escaped;
  for (const char c : value) {
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '"') {
      escaped += "\\\"";
    } else if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string PrometheusText(const std::vector<DriveMetrics>& drives) {
  MetricsText m(drives);
  m.Gauge("quenvarix_period_rpm",
          "Spindle speed from the revolution period of the reads, in rpm.",
          "%.1f", [](const DriveMetrics& d) {
            return When(d.ran && d.opinion.period.rpm > 0, d.opinion.period.rpm);
          });
  std::vector<const char*> periodStates = {"found"};
  for (const PeriodStateRow& row : kPeriodStates) periodStates.push_back(row.name);
  periodStates.push_back("not-measured");
  m.StateSet("quenvarix_period_state",
             "Whether the revolution period was found, and if not why.",
             "state", periodStates, PeriodState);

  m.Gauge("quenvarix_report_rpm",
          "Spindle speed of the whole run's report, in rpm.", "%.0f",
          [](const DriveMetrics& d) {
            return When(ReportState(d) == std::string("found"),
                        d.opinion.reportRpm);
          });
  // These names repeat by hand what ReportState() can return; a new state there has to be added
  // here too.
  m.StateSet("quenvarix_report_state",
             "Whether the report gave a speed, and if not why.", "state",
             {"found", "failed", "quick-run", "not-measured"}, ReportState);

  m.Gauge("quenvarix_self_reported_rpm",
          "Nominal rotation rate that the drive reports of itself, in rpm.",
          "%.0f", [](const DriveMetrics& d) {
            return When(d.asked && d.opinion.reported.kind == Kind::kRate,
                        d.opinion.reported.rpm);
          });
  std::vector<const char*> selfStates;
  for (const SelfReportStateRow& row : kSelfReportStates) selfStates.push_back(row.name);
  selfStates.push_back("not-asked");
  m.StateSet("quenvarix_self_reported_state",
             "What the drive answered when asked for its rotation rate.",
             "state", selfStates, SelfReportState);

  std::vector<const char*> verdicts;
  for (const VerdictNameRow& row : kVerdictNames) verdicts.push_back(row.name);
  m.StateSet("quenvarix_verdict",
             "The verdict on the speeds: 1 for the drive's, 0 for the others.",
             "verdict", verdicts, [](const DriveMetrics& d) {
               // A drive that was neither run nor asked has nothing to judge and gets no verdict
               // series, rather than a row of zeros.
               return d.ran || d.asked ? VerdictName(d.opinion.verdict) : nullptr;
             });

  m.Gauge("quenvarix_rotating",
          "1 unless the drive reports a medium that does not rotate.", "%.0f",
          [](const DriveMetrics& d) {
            // Only an explicit non-rotating answer gives 0; a drive that was asked and did not
            // answer still gives 1.
            return When(d.asked, d.opinion.reported.kind != Kind::kNonRotating);
          });
  m.Gauge("quenvarix_run_duration_seconds",
          "How long the run of the drive took.", "%.3f",
          [](const DriveMetrics& d) { return When(d.ran, d.seconds); });
  m.Gauge("quenvarix_run_success",
          "1 when the run of the drive ended with its result, 0 when it failed "
          "or the drive did not open.",
          "%.0f", [](const DriveMetrics& d) {
            // A drive that was not skipped but never ran gives 0, while a skipped one has no
            // series, so an alert on 0 leaves it out.
            return When(!d.skipped, d.ran && d.success);
          });
  m.Count("quenvarix_drives",
          "Drives of the list by what became of them in the last run.", "state",
          {"measured", "not-measured", "skipped"}, [](const DriveMetrics& d) {
            // Every drive falls into exactly one state, so the three counts add up to the length
            // of the list: one measured, one failed and one skipped give 1, 1 and 1.
            return d.skipped ? "skipped" : d.ran && d.success ? "measured"
                                                                : "not-measured";
          });
  return m.text();
}

}  // namespace qv::cli
