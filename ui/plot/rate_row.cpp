// The rates: sustained and burst rate of every stride, per zone.
#include <string>
#include <vector>

#include "ui/plot/picture_layout.h"

namespace qv::plot {

namespace {

// The averages are in bytes per second and the axis is in MB/s, so 150000000 is drawn as 150.
constexpr double kMega = 0.000001;
const MarkStyle kSustainedMark{Marker::kSquare, "#1f4e9c", 4.5};
const MarkStyle kBurstMark{Marker::kDiamond, "#a04800", 5};
const LineStyle kSustainedLine{"#1f4e9c", 1.3, ""};
const LineStyle kBurstLine{"#a04800", 1.3, "6 3"};

// Both columns take this one range, so a height means the same rate in either zone. A negative
// average marks a stride without a measurement and is left out. Zero is put in, so the axis starts
// there.
ValueRange RateRange(const PictureData& data) {
  ValueRange ys;
  ys.Include(0);
  for (const ZoneView& zone : data.zones) {
    for (int i = 0; i < zone.strides->count; ++i) {
      const StrideResult& r = zone.strides->stride[i];
      if (r.avgBurst >= 0) ys.Include(r.avgBurst * kMega);
      if (r.avgSustained >= 0) ys.Include(r.avgSustained * kMega);
    }
  }
  // A tenth of headroom above the fastest rate: 200 MB/s gives an axis up to 220. With nothing
  // above 0 the top becomes 1, so the axis keeps some height.
  ys.hi = ys.hi > 0 ? ys.hi * 1.1 : 1;
  return ys;
}

// The typical values are printed as they stand, without kMega, because the summary already holds
// MB/s. A burst of 0 or less leaves the heading without a note.
std::string RateNote(const ZoneView& zone) {
  const ZoneSummary& z = *zone.summary;
  if (z.typicalBurst <= 0) return "";
  return "typ. sustained " + FixedText(z.typicalSustained, 1) + " ／ burst " +
         FixedText(z.typicalBurst, 1) + " MB/s ＝ " +
         FixedText(z.typicalRatio, 1) + " %";
}

// The member pointer picks which average is drawn, so both series share this code. A stride
// without that rate adds no point, and the line then joins its neighbours directly.
void DrawSeries(SvgWriter& svg, const PlotFrame& frame, const ZoneStrides& s,
                double StrideResult::*rate, const MarkStyle& mark,
                const LineStyle& line) {
  std::vector<double> xs;
  std::vector<double> ys;
  for (int i = 0; i < s.count; ++i) {
    const double value = s.stride[i].*rate;
    if (value < 0) continue;
    xs.push_back(frame.x(s.stride[i].step));
    ys.push_back(frame.y.Clamped(value * kMega));
  }
  DrawPolyline(svg, xs, ys, line);
  // Markers come after the line because SVG paints later elements on top.
  for (std::size_t i = 0; i < xs.size(); ++i) DrawMarker(svg, mark, xs[i], ys[i]);
}

void DrawZone(SvgWriter& svg, double rowTop, int column, const ZoneView& zone,
              const ValueRange& rates) {
  const ZoneStrides& s = *zone.strides;
  svg.Open("g", {{"id", column == 0 ? "rates-outer" : "rates-inner"}});
  DrawColumnHeading(svg, rowTop, column, zone.name, RateNote(zone));
  const Box box = PlotBox(rowTop, column);
  bool anyRate = false;
  // Burst alone decides whether the zone counts as measured, as it does in RateNote.
  for (int i = 0; i < s.count; ++i) anyRate = anyRate || s.stride[i].avgBurst >= 0;
  if (!anyRate) {
    DrawEmptyNote(svg, box, "測定なし");
    // The early return has to close the group opened above, or the elements that follow would nest
    // inside it.
    svg.Close();
    return;
  }
  const PlotFrame frame(box, StrideRange(s), rates);
  DrawAxes(svg, frame, "step (セクタ)", "転送速度 (MB/s)");
  DrawSeries(svg, frame, s, &StrideResult::avgSustained, kSustainedMark,
             kSustainedLine);
  DrawSeries(svg, frame, s, &StrideResult::avgBurst, kBurstMark, kBurstLine);
  svg.Close();
}

}  // namespace

void DrawRateRow(SvgWriter& svg, double rowTop, const PictureData& data) {
  svg.Open("g", {{"id", "rates"}});
  DrawRowHeading(svg, rowTop, "転送速度 — stride ごとの平均 (1 MB = 1000×1000 bytes)",
                 {{LegendItem::Kind::kMarkOnLine, kSustainedMark, kSustainedLine,
                   "sustained"},
                  {LegendItem::Kind::kMarkOnLine, kBurstMark, kBurstLine, "burst"}});
  const ValueRange rates = RateRange(data);
  for (int column = 0; column < 2; ++column) {
    DrawZone(svg, rowTop, column, data.zones[column], rates);
  }
  svg.Close();
}

}  // namespace qv::plot
