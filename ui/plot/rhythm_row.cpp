// The rhythm: the read times of the probe that stands for each zone, over a
// few revolutions, with the slow reads that close the runs standing out by
// shape and the revolution marked.
#include <algorithm>
#include <cmath>
#include <string>

#include "probe/run_lengths.h"
#include "ui/plot/picture_layout.h"

namespace qv::plot {

namespace {

constexpr int kMinimumReadsShown = 40;
constexpr int kMaximumReadsShown = 400;
constexpr double kRevolutionsShown = 4;
constexpr double kMostRevolutionLines = 12;
// An arrow shorter than this would be its two heads alone: it then spans
// as many turns as it takes.
constexpr double kShortestArrowPx = 48;
const MarkStyle kFastMark{Marker::kRing, "#1f4e9c", 4};
const MarkStyle kSlowMark{Marker::kTriangle, "#b03020", 5};
const LineStyle kThresholdLine{"#b03020", 1.2, "5 3"};
const LineStyle kRevolutionLine{"#000000", 1, "2 3"};

// Which reads stand out: for the report's method those slower than 0.8 ms,
// which end a run; for a quick probe, whose strides are too long for runs,
// those that stand apart from its within-track interval: the crossings.
struct ReadSplit {
  double intervalMs = 0;  // 0: the 0.8 ms threshold

  static ReadSplit For(const StrideResult& stride, bool quick) {
    return {quick && stride.period.fits() ? stride.period.modalMs : 0};
  }
  double LineMs() const { return intervalMs > 0 ? intervalMs : kSlowReadMs; }
  bool StandsOut(double ms) const {
    if (intervalMs <= 0) return ms > kSlowReadMs;
    return std::fabs(ms - intervalMs) > std::max(0.02, 0.05 * intervalMs);
  }
};

// One revolution in ms: the probe's own period, timed from these very
// reads, else the zone's period, else the probe's speed, the zone's or the
// run's; 0 when nothing gave one.
double RevolutionMs(const ZoneView& zone, const StrideResult& stride,
                    const std::vector<SpeedLevel>& levels) {
  if (stride.period.fits()) return stride.period.periodMs;
  if (zone.periodRpm > 0) return 60000 / zone.periodRpm;
  double rpm = stride.rpm > 0 ? stride.rpm : zone.speed;
  if (rpm <= 0 && !levels.empty()) rpm = levels.front().rpm;
  return rpm > 0 ? 60000 / rpm : 0;
}

// The reads shown: from the first analysed read on, a few revolutions long
// but at least kMinimumReadsShown reads.
struct Window {
  int first = 0;
  int end = 0;                   // one past the last
  std::vector<double> doneAtMs;  // completion of each read since `first`
};

Window ChooseWindow(const std::vector<double>& ms, double revolutionMs) {
  Window w;
  const int size = static_cast<int>(ms.size());
  w.first = size > kFirstAnalysedRead ? kFirstAnalysedRead : 0;
  // Without a revolution to count by, the fewest reads that show a pattern.
  const double length = revolutionMs > 0 ? revolutionMs * kRevolutionsShown : 0;
  double elapsed = 0;
  for (int i = w.first; i < size; ++i) {
    const int shown = i - w.first;
    if (shown >= kMaximumReadsShown) break;
    if (shown >= kMinimumReadsShown && elapsed + ms[i] > length) break;
    elapsed += ms[i];
    w.doneAtMs.push_back(elapsed);
    w.end = i + 1;
  }
  return w;
}

// Dotted lines one revolution apart from the first slow read, the first
// revolution named.
void DrawRevolutions(SvgWriter& svg, const PlotFrame& frame,
                     const std::vector<double>& ms, const Window& w,
                     const ReadSplit& split, double revolutionMs) {
  if (revolutionMs <= 0) {
    svg.Text("text", {{"x", SvgNumber(frame.box.x + 8)},
                      {"y", SvgNumber(frame.box.y + 20)}, {"font-size", "13"}},
             "1回転: 回転数が出ないため不明");
    return;
  }
  double start = 0;
  for (int i = w.first; i < w.end; ++i) {
    if (split.StandsOut(ms[i])) {
      start = w.doneAtMs[i - w.first];
      break;
    }
  }
  const double last = frame.x.domainHi();
  // Beyond a dozen turns the lines would hide the reads; the arrow alone
  // then tells a turn's length.
  const bool lines = (last - start) / revolutionMs <= kMostRevolutionLines;
  for (double t = start; lines && t <= last; t += revolutionMs) {
    const double x = frame.x(t);
    svg.Empty("line", {{"x1", SvgNumber(x)}, {"y1", SvgNumber(frame.box.y)},
                       {"x2", SvgNumber(x)}, {"y2", SvgNumber(frame.box.Bottom())},
                       {"stroke", kRevolutionLine.colour},
                       {"stroke-width", SvgNumber(kRevolutionLine.width)},
                       {"stroke-dasharray", kRevolutionLine.dashes}});
  }
  // The first revolution as an arrow with its length; where a turn is too
  // short to draw (every read waits a turn), the first few turns.
  const double x1 = frame.x(start);
  const double oneTurnPx = frame.x(start + revolutionMs) - x1;
  int turns = oneTurnPx > 0 && oneTurnPx < kShortestArrowPx
                  ? static_cast<int>(std::ceil(kShortestArrowPx / oneTurnPx))
                  : 1;
  while (turns > 1 && start + turns * revolutionMs > last) --turns;
  const double x2 = frame.x(std::min(start + turns * revolutionMs, last));
  const double y = frame.box.y + 16;
  svg.Empty("path", {{"d", "M" + SvgNumber(x1) + "," + SvgNumber(y) + "H" +
                               SvgNumber(x2) + "M" + SvgNumber(x1 + 7) + "," +
                               SvgNumber(y - 4) + "L" + SvgNumber(x1) + "," +
                               SvgNumber(y) + "L" + SvgNumber(x1 + 7) + "," +
                               SvgNumber(y + 4) + "M" + SvgNumber(x2 - 7) +
                               "," + SvgNumber(y - 4) + "L" + SvgNumber(x2) +
                               "," + SvgNumber(y) + "L" + SvgNumber(x2 - 7) +
                               "," + SvgNumber(y + 4)},
                     {"fill", "none"}, {"stroke", "#000000"},
                     {"stroke-width", "1.3"}});
  svg.Text("text", {{"x", SvgNumber(x1 + 4)}, {"y", SvgNumber(y + 17)},
                    {"font-size", "13"}, {"stroke", "#ffffff"},
                    {"stroke-width", "3"}, {"paint-order", "stroke"}},
           turns == 1 ? "1回転 = " + FixedText(revolutionMs, 2) + " ms"
                      : std::to_string(turns) + "回転 = " +
                            FixedText(turns * revolutionMs, 2) + " ms（1回転 = " +
                            FixedText(revolutionMs, 2) + " ms）");
}

// What the probe gave: the report's method's speed, or a quick probe's
// period.
std::string ProbeSpeedText(const StrideResult& stride, bool quick) {
  if (quick) {
    return stride.period.fits() ? "周期 " + FixedText(stride.period.rpm(), 1) + " rpm"
                                : std::string("周期が合わず");
  }
  return stride.rpm > 0 ? FixedText(stride.rpm, 0) + " rpm" : "失敗";
}

void DrawZone(SvgWriter& svg, double rowTop, int column, const ZoneView& zone,
              const std::vector<SpeedLevel>& levels, bool quick) {
  svg.Open("g", {{"id", column == 0 ? "rhythm-outer" : "rhythm-inner"}});
  const ProbeRhythm& rhythm = zone.strides->rhythm;
  const Box box = PlotBox(rowTop, column);
  if (rhythm.strideIndex < 0 || rhythm.readMs.empty()) {
    DrawColumnHeading(svg, rowTop, column, zone.name, "");
    DrawEmptyNote(svg, box, "読み取りなし");
    svg.Close();
    return;
  }
  const StrideResult& stride = zone.strides->stride[rhythm.strideIndex];
  const std::vector<double>& ms = rhythm.readMs;
  const double revolutionMs = RevolutionMs(zone, stride, levels);
  const Window w = ChooseWindow(ms, revolutionMs);
  const ReadSplit split = ReadSplit::For(stride, quick);
  DrawColumnHeading(
      svg, rowTop, column, zone.name,
      "step=" + std::to_string(stride.step) + " の " +
          ProbeSpeedText(stride, quick) +
          "、読み " + std::to_string(w.first) + "〜" +
          std::to_string(w.end - 1) + " 回目 (全 " +
          std::to_string(ms.size()) + " 回)");

  ValueRange xs;
  xs.Include(0);
  xs.Include(w.doneAtMs.empty() ? 1 : w.doneAtMs.back());
  ValueRange ys;
  ys.Include(0);
  ys.Include(split.LineMs() * 1.5);
  for (int i = w.first; i < w.end; ++i) ys.Include(ms[i]);
  ys.hi *= 1.25;  // room for the revolution's arrow
  const PlotFrame frame(box, xs, ys);
  DrawAxes(svg, frame, "経過時間 (ms)", "読み取り時間 (ms)");
  DrawLevel(svg, frame, split.LineMs(), kThresholdLine);
  DrawRevolutions(svg, frame, ms, w, split, revolutionMs);
  for (int i = w.first; i < w.end; ++i) {
    const bool slow = split.StandsOut(ms[i]);
    DrawMarker(svg, slow ? kSlowMark : kFastMark, frame.x(w.doneAtMs[i - w.first]),
               frame.y.Clamped(ms[i]));
  }
  svg.Close();
}

}  // namespace

void DrawRhythmRow(SvgWriter& svg, double rowTop, const PictureData& data) {
  svg.Open("g", {{"id", "rhythm"}});
  std::vector<LegendItem> legend;
  if (data.quick) {
    legend = {{LegendItem::Kind::kMark, kFastMark, {}, "トラック内の読み"},
              {LegendItem::Kind::kMark, kSlowMark, {}, "トラックの切れ目"},
              {LegendItem::Kind::kLine, {}, kThresholdLine, "トラック内の間隔"},
              {LegendItem::Kind::kLine, {}, kRevolutionLine, "1回転ごと"}};
  } else {
    legend = {{LegendItem::Kind::kMark, kFastMark, {}, "速い読み (0.8 ms 以下)"},
              {LegendItem::Kind::kMark, kSlowMark, {}, "遅い読み (run の終わり)"},
              {LegendItem::Kind::kLine, {}, kThresholdLine, "0.8 ms"},
              {LegendItem::Kind::kLine, {}, kRevolutionLine, "1回転ごと"}};
  }
  DrawRowHeading(
      svg, rowTop,
      data.quick ? "読み取りのリズム — 周期の中央に最も近い probe の読み取り時間"
                 : "読み取りのリズム — たぶん中央に最も近い stride の読み取り時間",
      legend);
  for (int column = 0; column < 2; ++column) {
    DrawZone(svg, rowTop, column, data.zones[column], data.levels, data.quick);
  }
  svg.Close();
}

}  // namespace qv::plot
