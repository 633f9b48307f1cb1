/*
 * Builds DriveMetrics records by hand, passes them to PrometheusText and checks the text it
 * returns. Drive fills in the identity of a drive and Measured adds a complete run, so a test
 * copies one of them and changes just the fields its case is about. Lines cuts the text into lines
 * and Series picks the samples of one metric out of them. The checks run from the form of the text
 * as a whole, through single values and one-of-many state sets, to the escaping of labels.
 */
#include "ui/cli/prometheus_metrics.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qv::cli {
namespace {

using Kind = ReportedRotation::Kind;

// Fields beyond the identity keep their defaults, which the cases below expect to be reported as
// "not-measured" and "not-asked".
DriveMetrics Drive(const std::string& device) {
  DriveMetrics d;
  d.device = device;
  d.model = "QVSIM DT7200";
  d.serial = "S1";
  return d;
}

// A whole run that found 7200 rpm every way.
DriveMetrics Measured() {
  DriveMetrics d = Drive("/dev/sda");
  d.asked = d.ran = d.success = true;
  d.seconds = 312.25;
  // The three speeds differ in value or in printed form (7201, 7200.0, 7200), so a speed written
  // under the wrong metric is noticed.
  d.opinion.reportRpm = 7201;
  d.opinion.period.rpm = 7200.04;
  d.opinion.reported = {Kind::kRate, 7200, "VPD B1h"};
  d.opinion.verdict = Verdict::kAgree;
  return d;
}

// getline drops the line feed, and one at the very end adds no empty line: "a\nb\n" gives two
// entries. An empty line in the middle is kept and would fail the sample pattern.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The series of `metric` whose labels contain `labels`, as "labels value".
std::vector<std::string> Series(const std::string& text, const std::string& metric,
                                const std::string& labels = "") {
  std::vector<std::string> found;
  for (const std::string& line : Lines(text)) {
    // The brace after the name keeps out metrics whose names merely begin alike, and HELP and TYPE
    // lines, which begin with '#'.
    if (line.rfind(metric + "{", 0) == 0 && line.find(labels) != std::string::npos) {
      found.push_back(line.substr(metric.size()));
    }
  }
  return found;
}

TEST(PrometheusMetrics, EveryLineIsACommentOrOneSampleWithoutTimestamp) {
  DriveMetrics quick = Measured();
  quick.device = "/dev/sdb";
  quick.quick = true;
  DriveMetrics skipped = Drive("/dev/sdc");
  skipped.asked = skipped.skipped = true;
  skipped.opinion.reported = {Kind::kNonRotating, 0, "seek penalty"};
  // Four drives in different states go into one text, so a metric that repeated its HELP line for
  // each drive would be caught.
  const std::string text = PrometheusText({Measured(), quick, skipped, Drive("/dev/sdd")});

  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  // At least one label is required, and a quote, backslash or line feed in a value passes only in
  // its escaped form. The pattern ends with the number, so a timestamp, an exponent or NaN does
  // not match.
  const std::regex sample(
      R"(([a-z_]+)\{([a-z_]+="([^"\\\n]|\\[\\"n])*")(,[a-z_]+="([^"\\\n]|\\[\\"n])*")*\} -?[0-9]+(\.[0-9]+)?)");
  const std::regex help(R"(# HELP ([a-z_]+) [^\n]+)");
  const std::regex type(R"(# TYPE ([a-z_]+) gauge)");
  std::set<std::string> described;
  std::string current;
  std::smatch m;
  // `current` is the name from the latest HELP line. The TYPE line and the samples that follow
  // must bear it, which proves that each metric's lines stand together.
  for (const std::string& line : Lines(text)) {
    if (std::regex_match(line, m, help)) {
      EXPECT_TRUE(described.insert(m[1]).second) << "described twice: " << line;
      current = m[1];
    } else if (std::regex_match(line, m, type)) {
      EXPECT_EQ(m[1], current) << line;
    } else {
      // An ASSERT, because after a failed match m[1] holds no name to compare.
      ASSERT_TRUE(std::regex_match(line, m, sample)) << line;
      EXPECT_EQ(m[1], current) << "a series away from its metric: " << line;
    }
  }
  for (const char* name :
       {"quenvarix_period_rpm", "quenvarix_report_rpm", "quenvarix_self_reported_rpm",
        "quenvarix_period_state", "quenvarix_report_state",
        "quenvarix_self_reported_state", "quenvarix_verdict", "quenvarix_rotating",
        "quenvarix_run_duration_seconds", "quenvarix_run_success", "quenvarix_drives"}) {
    EXPECT_EQ(described.count(name), 1u) << name;
  }
}

TEST(PrometheusMetrics, AnUnknownSpeedIsLeftOutAndItsStateSaysWhy) {
  DriveMetrics quick = Measured();
  quick.quick = true;
  DriveMetrics noRhythm = Measured();
  // The whole period is reset first, so no speed from Measured is left beside the reason.
  noRhythm.opinion.period = {};
  noRhythm.opinion.period.reason = PeriodReason::kNoRhythm;
  noRhythm.opinion.reported = {Kind::kNoAnswer, 0, ""};
  // The speeds of the run stay in the record; clearing success alone must be enough to keep
  // report_rpm out.
  DriveMetrics failed = Measured();
  failed.success = false;
  DriveMetrics unopened = Drive("/dev/sda");
  const struct {
    const char* name;
    DriveMetrics drive;
    const char* metric;
    const char* state;
  } cases[] = {
      {"measured", Measured(), "quenvarix_report_rpm", nullptr},
      {"quick run", quick, "quenvarix_report_rpm", "quick-run"},
      {"failed run", failed, "quenvarix_report_rpm", "failed"},
      {"no rhythm", noRhythm, "quenvarix_period_rpm", "no-rhythm"},
      {"no answer", noRhythm, "quenvarix_self_reported_rpm", "no-answer"},
      {"not opened", unopened, "quenvarix_period_rpm", "not-measured"},
      {"not asked", unopened, "quenvarix_self_reported_rpm", "not-asked"},
  };
  for (const auto& c : cases) {
    const std::string text = PrometheusText({c.drive});
    // Swaps the four characters "_rpm" for "_state": quenvarix_report_rpm becomes
    // quenvarix_report_state.
    const std::string stateMetric =
        std::string(c.metric).substr(0, std::string(c.metric).size() - 4) + "_state";
    // A null state marks the case whose speed is known: it has one sample, and its state "found"
    // is 1.
    if (c.state == nullptr) {
      EXPECT_EQ(Series(text, c.metric).size(), 1u) << c.name;
      EXPECT_EQ(Series(text, stateMetric, "state=\"found\"").at(0).back(), '1');
      continue;
    }
    EXPECT_TRUE(Series(text, c.metric).empty()) << c.name << "\n" << text;
    // The quotes are part of the search, so a state matches by its whole name and not as a piece
    // of a longer one.
    const auto set = Series(text, stateMetric, std::string("state=\"") + c.state + "\"");
    ASSERT_EQ(set.size(), 1u) << c.name << "\n" << text;
    EXPECT_EQ(set[0].back(), '1') << c.name;
    // The other states of the set are 0.
    int ones = 0;
    for (const std::string& s : Series(text, stateMetric)) ones += s.back() == '1';
    EXPECT_EQ(ones, 1) << c.name;
  }
}

TEST(PrometheusMetrics, ValuesAndLabelsOfOneDrive) {
  const std::string text = PrometheusText({Measured()});
  const std::string labels = R"({device="/dev/sda",model="QVSIM DT7200",serial="S1"})";
  // The measured 7200.04 is printed with one decimal, the report's speed as a whole number.
  EXPECT_EQ(Series(text, "quenvarix_period_rpm"), std::vector<std::string>{labels + " 7200.0"});
  EXPECT_EQ(Series(text, "quenvarix_report_rpm"), std::vector<std::string>{labels + " 7201"});
  EXPECT_EQ(Series(text, "quenvarix_self_reported_rpm"),
            std::vector<std::string>{labels + " 7200"});
  EXPECT_EQ(Series(text, "quenvarix_run_duration_seconds"),
            std::vector<std::string>{labels + " 312.250"});
  EXPECT_EQ(Series(text, "quenvarix_run_success"), std::vector<std::string>{labels + " 1"});
  EXPECT_EQ(Series(text, "quenvarix_rotating"), std::vector<std::string>{labels + " 1"});
  // This metric counts drives by state, so it carries no device, model or serial.
  EXPECT_EQ(Series(text, "quenvarix_drives", "\"measured\"").at(0), R"({state="measured"} 1)");
}

// Whatever verdicts there are, each has its series, and only the drive's is 1.
TEST(PrometheusMetrics, TheVerdictSetHoldsEveryVerdict) {
  for (const VerdictNameRow& row : kVerdictNames) {
    DriveMetrics d = Measured();
    d.opinion.verdict = row.verdict;
    const std::string text = PrometheusText({d});
    const auto all = Series(text, "quenvarix_verdict");
    // With the search for each name below, the equal count rules out a series for a verdict that
    // is not in the table.
    EXPECT_EQ(all.size(), std::size(kVerdictNames));
    for (const VerdictNameRow& other : kVerdictNames) {
      const auto one = Series(text, "quenvarix_verdict",
                              std::string("verdict=\"") + other.name + "\"");
      ASSERT_EQ(one.size(), 1u) << other.name;
      EXPECT_EQ(one[0].back(), other.verdict == row.verdict ? '1' : '0');
    }
  }
}

TEST(PrometheusMetrics, ASkippedDriveHasNoRunAndAVerdictOfItsMedium) {
  DriveMetrics skipped = Drive("/dev/sdc");
  skipped.asked = skipped.skipped = true;
  skipped.opinion.reported = {Kind::kNonRotating, 0, "seek penalty"};
  skipped.opinion.verdict = Verdict::kNonRotating;
  const std::string text = PrometheusText({skipped});
  // A skipped drive must have no run series at all; a success of 0 would look like a run that
  // failed.
  EXPECT_TRUE(Series(text, "quenvarix_run_success").empty());
  EXPECT_TRUE(Series(text, "quenvarix_run_duration_seconds").empty());
  EXPECT_EQ(Series(text, "quenvarix_rotating").at(0).back(), '0');
  EXPECT_EQ(Series(text, "quenvarix_verdict", "\"non-rotating\"").at(0).back(), '1');
  EXPECT_EQ(Series(text, "quenvarix_drives", "\"skipped\"").at(0).back(), '1');
}

TEST(PrometheusMetrics, LabelValuesEscapeBackslashQuoteAndLineFeed) {
  const struct {
    const char* raw;
    const char* escaped;
  } cases[] = {
      {"plain", "plain"},
      {"a\\b", "a\\\\b"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"two\nlines", "two\\nlines"},
      {"\\\"\n", "\\\\\\\"\\n"},
  };
  // The last case turns three characters into six. It would fail if quotes were escaped before
  // backslashes, since the backslash put before the quote would then be doubled.
  for (const auto& c : cases) EXPECT_EQ(EscapeLabelValue(c.raw), c.escaped) << c.raw;
  DriveMetrics d = Measured();
  d.model = "A\"B";
  // Shows that the text itself uses the escaping, not just the function called alone.
  EXPECT_NE(PrometheusText({d}).find("model=\"A\\\"B\""), std::string::npos);
}

}  // namespace
}  // namespace qv::cli
