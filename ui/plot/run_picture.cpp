/*
 * Turns the record of a full or a quick run into one common form, a PictureData for the rows and a
 * HeaderFacts for the top, and draws both into an SVG string. The two entry points differ only in
 * how they fill these structures; PictureSvg then writes the header and the rows from top to
 * bottom. Both structures hold pointers into the record or into locals of the entry point, so what
 * they point to must live until PictureSvg returns. The order in which speed levels are added
 * matters too, because the rhythm row falls back on the first one.
 */
#include "ui/plot/run_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "ui/plot/picture_layout.h"

namespace qv::plot {

namespace {

// The three levels differ in dash pattern as well as colour, so they can be told apart without
// colour.
const LineStyle kReportLine{"#000000", 2.2, ""};
const LineStyle kSelfReportedLine{"#6a3d9a", 2, "2 3"};
const LineStyle kPeriodLine{"#1a7a3a", 1.8, "9 3 2 3"};

// The speed as the report prints it ("7201 rpm (内周のみ)"), 0 for "失敗".
int ReportedRpm(const RunRecord& record) {
  // atoi reads the leading digits and stops at the space, so "7201 rpm" gives 7201. Text that
  // starts with no number gives 0, which RunPictureSvg takes as no line to draw.
  return record.reported ? std::atoi(record.facts.verdict.text.c_str()) : 0;
}

// Year 0 stands for an unknown date and gives an empty text. Fields are padded with zeros, so 9:07
// on 5 March prints as "03-05 09:07 UTC".
std::string DateText(const SystemTime& t) {
  if (t.year == 0) return "";
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u UTC",
                static_cast<unsigned>(t.year), static_cast<unsigned>(t.month),
                static_cast<unsigned>(t.day), static_cast<unsigned>(t.hour),
                static_cast<unsigned>(t.minute));
  return text;
}

// The source follows in brackets where one is known. Only a drive that gave no answer leaves the
// switch, and its text names no source.
std::string SelfReportText(const ReportedRotation& r) {
  using Kind = ReportedRotation::Kind;
  const std::string from = r.source.empty() ? "" : " (" + r.source + ")";
  switch (r.kind) {
    case Kind::kRate:
      return std::to_string(r.rpm) + " rpm" + from;
    case Kind::kNonRotating:
      return "回転しない媒体" + from;
    case Kind::kNotReported:
      return "申告なし" + from;
    case Kind::kNoAnswer:
      break;
  }
  return "応答なし";
}

// The drive as the header names it: a drive without identity by its path.
// What the header says besides the title.
struct HeaderFacts {
  std::string description;
  SystemTime start;  // year 0: no date
  // Borrowed from the record and not owned. DrawHeader dereferences it without a check, so it must
  // be set.
  const ReportedRotation* selfReported = nullptr;
  std::string speed;  // after "回転数(推定)："
  std::string note;   // beside it; empty for none
  std::string verdict;  // the second opinion in a few words, below
};

// Texts on the right are anchored at their end, so they grow leftwards from the margin whatever
// their length.
void DrawHeader(SvgWriter& svg, const HeaderFacts& facts,
                const std::string& version) {
  svg.Open("g", {{"id", "header"}});
  svg.Text("text", {{"x", "24"}, {"y", "34"}, {"font-size", "22"},
                    {"font-weight", "bold"}},
           "Quenvarix v" + version + " — 結果の図");
  svg.Text("text", {{"x", SvgNumber(kPictureWidth - 24)}, {"y", "34"},
                    {"font-size", "14"}, {"text-anchor", "end"}},
           DateText(facts.start));
  svg.Text("text", {{"x", "24"}, {"y", "62"}, {"font-size", "15"}},
           "対象 HDD：" + facts.description);
  svg.Text("text", {{"x", SvgNumber(kPictureWidth - 24)}, {"y", "62"},
                    {"font-size", "14"}, {"text-anchor", "end"}},
           "自己申告の回転数：" + SelfReportText(*facts.selfReported));
  svg.Text("text", {{"x", "24"}, {"y", "88"}, {"font-size", "15"},
                    {"font-weight", "bold"}},
           "回転数(推定)：" + facts.speed);
  if (!facts.note.empty()) {
    svg.Text("text", {{"x", "420"}, {"y", "88"}, {"font-size", "14"}},
             facts.note);
  }
  svg.Text("text", {{"x", "24"}, {"y", "107"}, {"font-size", "13"}},
           facts.verdict);
  svg.Close();
}

// The period of the same reads and the drive's own rate, across the sweep.
void AddSecondOpinionLevels(const SecondOpinion& second, PictureData& data) {
  // Each level is added only if it exists: a period of 0 rpm means none was found, and a drive
  // that reports anything but a rate has no speed to draw.
  const RunPeriod& period = second.period;
  if (period.rpm > 0) {
    data.levels.push_back(
        {"周期 " + FixedText(period.rpm, 1) + " rpm", period.rpm, kPeriodLine});
  }
  const ReportedRotation& selfReported = second.reported;
  if (selfReported.kind == ReportedRotation::Kind::kRate) {
    data.levels.push_back(
        {"自己申告 " + std::to_string(selfReported.rpm) + " rpm",
         1.0 * selfReported.rpm, kSelfReportedLine});
  }
}

std::string PictureSvg(const HeaderFacts& facts, const PictureData& data,
                       const std::string& version) {
  // A quick run times no rates: its picture has no row for them.
  const int rows = data.quick ? 2 : 3;
  // The height must agree with the rows drawn below: two for a quick run, three otherwise.
  const double height = kHeaderHeight + rows * kRowHeight;
  SvgWriter svg(kPictureWidth, height,
                {{"font-family", kFontStack}, {"fill", "#000000"}});
  svg.Open("defs");
  DefineBandPattern(svg);
  svg.Close();
  // The white background goes in before everything visible, since SVG paints in document order and
  // would otherwise cover the picture with it.
  svg.Empty("rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "#ffffff"}});
  DrawHeader(svg, facts, version);
  DrawSweepRow(svg, kHeaderHeight, data);
  DrawRhythmRow(svg, kHeaderHeight + kRowHeight, data);
  if (!data.quick) DrawRateRow(svg, kHeaderHeight + 2 * kRowHeight, data);
  return svg.Finish();
}

// The probe whose reads stand for a quick zone: the fitting one nearest the
// zone's period, else the one that made the most reads; -1 when none read.
int RepresentativeQuickProbe(const QuickZone& zone, double periodRpm) {
  // One pass keeps the best probe so far. A fitting probe beats one that does not fit, whatever
  // their read counts. With a zone period of 7200 rpm, a probe at 7190 replaces one at 7150.
  // Comparisons are strict, so the earlier probe wins a tie.
  int best = -1;
  for (int i = 0; i < zone.count; ++i) {
    // A probe without reads is passed over even if its period fits, because the rhythm row would
    // have nothing to draw.
    if (zone.readMs[i].empty()) continue;
    if (best < 0) {
      best = i;
      continue;
    }
    const ProbePeriod& a = zone.probe[i];
    const ProbePeriod& b = zone.probe[best];
    if (a.fits() != b.fits()) {
      if (a.fits()) best = i;
    } else if (a.fits()) {
      // Without a zone period there is nothing to be near to, and the first fitting probe stays.
      if (periodRpm > 0 &&
          std::abs(a.rpm() - periodRpm) < std::abs(b.rpm() - periodRpm)) {
        best = i;
      }
    } else if (zone.readMs[i].size() > zone.readMs[best].size()) {
      best = i;
    }
  }
  return best;
}

// A quick zone as the strides of a sweep that timed periods only.
ZoneStrides QuickStrides(const QuickZone& zone, double periodRpm) {
  ZoneStrides s;
  // The count is capped at the size of the stride array, so the loop cannot write past its end.
  s.count = std::min(zone.count, static_cast<int>(std::size(s.stride)));
  for (int i = 0; i < s.count; ++i) {
    s.stride[i].step = zone.step[i];
    s.stride[i].period = zone.probe[i];
  }
  // Strides keep the index of their probe, so the same index finds the step, the period and the
  // reads. With -1 the reads stay empty and the rhythm row draws its empty note.
  s.rhythm.strideIndex = RepresentativeQuickProbe(zone, periodRpm);
  if (s.rhythm.strideIndex >= 0) {
    s.rhythm.readMs = zone.readMs[s.rhythm.strideIndex];
  }
  return s;
}

}  // namespace

std::string RunPictureSvg(const RunRecord& record, const std::string& version,
                          const std::string& devicePath) {
  const RunMeasurements& m = record.measurements;
  const RunPeriod& period = record.second.period;
  // The outer zone comes first because the rows treat column 0 as the outer one.
  PictureData data{{{"外周", &record.outerStrides, &m.outer, m.outerSpeed,
                     period.outer.rpm},
                    {"内周", &record.innerStrides, &m.inner, m.innerSpeed,
                     period.inner.rpm}},
                   {}};
  const int reported = ReportedRpm(record);
  if (reported > 0) {
    // Multiplying by 1.0 makes the int a double, as braces refuse to convert an int variable to
    // floating point by themselves.
    data.levels.push_back(
        {"回転数(推定) " + std::to_string(reported) + " rpm", 1.0 * reported,
         kReportLine});
  }
  // Called after the report's speed is added, so that speed stays in front. RevolutionMs takes the
  // first level when neither the probe nor the zone gives a speed.
  AddSecondOpinionLevels(record.second, data);
  // Without a report the speed reads as failed and the note stays empty, which DrawHeader skips.
  HeaderFacts facts{DriveText(m.description, devicePath), m.clocks.systemTimeStart,
                    &record.second.reported,
                    record.reported
                        ? record.facts.verdict.text + record.facts.verdict.label
                        : std::string("失敗 (結果レポートなし)"),
                    record.reported ? "備考：" + record.facts.remarks : "",
                    VerdictSummary(record.second)};
  return PictureSvg(facts, data, version);
}

std::string QuickRunPictureSvg(const QuickRecord& record,
                               const std::string& version,
                               const std::string& devicePath) {
  const RunPeriod& period = record.second.period;
  // These strides and the empty summary are named locals because PictureData keeps their addresses
  // until the drawing is done.
  const ZoneStrides outer = QuickStrides(record.outer, period.outer.rpm);
  const ZoneStrides inner = QuickStrides(record.inner, period.inner.rpm);
  const ZoneSummary none;
  PictureData data{{{"外周", &outer, &none, 0, period.outer.rpm},
                    {"内周", &inner, &none, 0, period.inner.rpm}},
                   {}};
  // Must be set before PictureSvg, which leaves out the rate row by it; the rhythm row also picks
  // its legend and its test for slow reads by it.
  data.quick = true;
  AddSecondOpinionLevels(record.second, data);
  // A quick run keeps no clock readings: its picture has no date.
  HeaderFacts facts{DriveText(record.description, devicePath), SystemTime{}, &record.second.reported,
                    "なし (短縮実行)",
                    "回転周期からの回転数：" +
                        (period.rpm > 0 ? FixedText(period.rpm, 1) + " rpm"
                                        : std::string("--")),
                    VerdictSummary(record.second)};
  return PictureSvg(facts, data, version);
}

}  // namespace qv::plot
