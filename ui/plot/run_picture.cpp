#include "ui/plot/run_picture.h"

#include <cstdio>
#include <cstdlib>

#include "ui/plot/picture_layout.h"

namespace qv::plot {

namespace {

constexpr const char* kFontStack =
    "'Noto Sans CJK JP', 'Noto Sans JP', 'Hiragino Sans', 'Yu Gothic', "
    "Meiryo, sans-serif";
const LineStyle kReportLine{"#000000", 2.2, ""};
const LineStyle kSelfReportedLine{"#6a3d9a", 2, "2 3"};
const LineStyle kPeriodLine{"#1a7a3a", 1.8, "9 3 2 3"};

// The speed as the report prints it ("7201 rpm (内周のみ)"), 0 for "失敗".
int ReportedRpm(const RunRecord& record) {
  return record.reported ? std::atoi(record.facts.verdict.text.c_str()) : 0;
}

std::string DateText(const SystemTime& t) {
  if (t.year == 0) return "";
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u UTC",
                static_cast<unsigned>(t.year), static_cast<unsigned>(t.month),
                static_cast<unsigned>(t.day), static_cast<unsigned>(t.hour),
                static_cast<unsigned>(t.minute));
  return text;
}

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

void DrawHeader(SvgWriter& svg, const RunRecord& record,
                const std::string& version) {
  const RunMeasurements& m = record.measurements;
  svg.Open("g", {{"id", "header"}});
  svg.Text("text", {{"x", "24"}, {"y", "34"}, {"font-size", "22"},
                    {"font-weight", "bold"}},
           "Quenvarix v" + version + " — 結果の図");
  svg.Text("text", {{"x", SvgNumber(kPictureWidth - 24)}, {"y", "34"},
                    {"font-size", "14"}, {"text-anchor", "end"}},
           DateText(m.clocks.systemTimeStart));
  svg.Text("text", {{"x", "24"}, {"y", "62"}, {"font-size", "15"}},
           "対象 HDD：" + m.description);
  svg.Text("text", {{"x", SvgNumber(kPictureWidth - 24)}, {"y", "62"},
                    {"font-size", "14"}, {"text-anchor", "end"}},
           "自己申告の回転数：" + SelfReportText(record.second.reported));
  const std::string speed =
      record.reported
          ? record.facts.verdict.text + record.facts.verdict.label
          : std::string("失敗 (結果レポートなし)");
  svg.Text("text", {{"x", "24"}, {"y", "88"}, {"font-size", "15"},
                    {"font-weight", "bold"}},
           "回転数(推定)：" + speed);
  if (record.reported) {
    svg.Text("text", {{"x", "420"}, {"y", "88"}, {"font-size", "14"}},
             "備考：" + record.facts.remarks);
  }
  svg.Close();
}

}  // namespace

std::string RunPictureSvg(const RunRecord& record, const std::string& version) {
  const RunMeasurements& m = record.measurements;
  PictureData data{{{"外周", &record.outerStrides, &m.outer, m.outerSpeed},
                    {"内周", &record.innerStrides, &m.inner, m.innerSpeed}},
                   {}};
  const int reported = ReportedRpm(record);
  if (reported > 0) {
    data.levels.push_back(
        {"回転数(推定) " + std::to_string(reported) + " rpm", 1.0 * reported,
         kReportLine});
  }
  const RunPeriod& period = record.second.period;
  if (period.rpm > 0) {
    data.levels.push_back(
        {"周期 " + FixedText(period.rpm, 1) + " rpm", period.rpm, kPeriodLine});
  }
  const ReportedRotation& selfReported = record.second.reported;
  if (selfReported.kind == ReportedRotation::Kind::kRate) {
    data.levels.push_back(
        {"自己申告 " + std::to_string(selfReported.rpm) + " rpm",
         1.0 * selfReported.rpm, kSelfReportedLine});
  }

  const double height = kHeaderHeight + 3 * kRowHeight;
  SvgWriter svg(kPictureWidth, height,
                {{"font-family", kFontStack}, {"fill", "#000000"}});
  svg.Open("defs");
  DefineBandPattern(svg);
  svg.Close();
  svg.Empty("rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "#ffffff"}});
  DrawHeader(svg, record, version);
  DrawSweepRow(svg, kHeaderHeight, data);
  DrawRhythmRow(svg, kHeaderHeight + kRowHeight, data);
  DrawRateRow(svg, kHeaderHeight + 2 * kRowHeight, data);
  return svg.Finish();
}

}  // namespace qv::plot
