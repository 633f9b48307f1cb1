// The sweep: the speed of every stride against the stride, per zone, with
// the zone's result, its band and the speeds of the whole run across it.
#include <algorithm>
#include <string>

#include "ui/plot/picture_layout.h"

namespace qv::plot {

namespace {

constexpr double kBandFraction = 0.01;
const MarkStyle kStrideMark{Marker::kDot, "#1f4e9c", 4.5};
const MarkStyle kFailedMark{Marker::kCross, "#b03020", 5};
const MarkStyle kPeriodMark{Marker::kRing, "#1a7a3a", 6.5};
const LineStyle kZoneLine{"#404040", 1.5, "7 4"};

// One range for both zones, so that their speeds compare at a glance.
ValueRange SpeedRange(const PictureData& data) {
  ValueRange ys;
  for (const ZoneView& zone : data.zones) {
    for (int i = 0; i < zone.strides->count; ++i) {
      const StrideResult& r = zone.strides->stride[i];
      if (r.rpm > 0) ys.Include(r.rpm);
      if (r.period.fits()) ys.Include(r.period.rpm());
    }
    if (zone.speed > 0) {
      ys.Include(zone.speed * (1 - kBandFraction));
      ys.Include(zone.speed * (1 + kBandFraction));
    }
  }
  for (const SpeedLevel& level : data.levels) {
    if (level.rpm > 0) ys.Include(level.rpm);
  }
  if (ys.empty) return {0, 10000, false};
  const double middle = (ys.lo + ys.hi) / 2;
  // Room at the bottom for the failed strides' marks.
  ValueRange padded = ys.Padded(0.08, std::max(middle * 0.03, 60.0));
  padded.lo -= (padded.hi - padded.lo) * 0.08;
  return padded;
}

std::string SweepNote(const ZoneView& zone) {
  const ZoneStrides& s = *zone.strides;
  if (s.count == 0) return "";
  const int first = s.stride[0].step;
  const int last = s.stride[s.count - 1].step;
  const std::string steps =
      "step " + std::to_string(first) +
      (last != first ? "〜" + std::to_string(last) : std::string());
  const std::string result =
      zone.speed > 0 ? "たぶん中央 " + std::to_string(zone.speed) + " rpm"
                     : "失敗";
  return steps + "、" + std::to_string(zone.summary->successes) + "/" +
         std::to_string(zone.summary->trials) + " 成功、" + result;
}

// A quick run's probes come in no order of stride.
std::string QuickSweepNote(const ZoneView& zone) {
  const ZoneStrides& s = *zone.strides;
  const std::string note = "短縮実行: 回転周期のみ";
  if (s.count == 0) return note;
  int first = s.stride[0].step;
  int last = first;
  int fits = 0;
  for (int i = 0; i < s.count; ++i) {
    first = std::min(first, s.stride[i].step);
    last = std::max(last, s.stride[i].step);
    fits += s.stride[i].period.fits() ? 1 : 0;
  }
  return note + "、step " + std::to_string(first) +
         (last != first ? "〜" + std::to_string(last) : std::string()) +
         "、周期 " + std::to_string(fits) + "/" + std::to_string(s.count) +
         " 回合う";
}

void DrawZone(SvgWriter& svg, double rowTop, int column, const ZoneView& zone,
              const ValueRange& speeds, const std::vector<SpeedLevel>& levels,
              bool quick) {
  const ZoneStrides& s = *zone.strides;
  svg.Open("g", {{"id", column == 0 ? "sweep-outer" : "sweep-inner"}});
  DrawColumnHeading(svg, rowTop, column, zone.name,
                    quick ? QuickSweepNote(zone) : SweepNote(zone));
  const Box box = PlotBox(rowTop, column);
  if (s.count == 0) {
    DrawEmptyNote(svg, box, "測定なし");
    svg.Close();
    return;
  }
  const PlotFrame frame(box, StrideRange(s), speeds);
  DrawAxes(svg, frame, "step (セクタ)", "回転数 (rpm)");
  if (zone.speed > 0) {
    DrawBand(svg, frame, zone.speed * (1 - kBandFraction),
             zone.speed * (1 + kBandFraction));
    DrawLevel(svg, frame, zone.speed, kZoneLine);
  }
  for (const SpeedLevel& level : levels) {
    if (level.rpm > 0) DrawLevel(svg, frame, level.rpm, level.style);
  }
  if (!quick && zone.summary->successes == 0) {
    // Below the middle, where the levels drawn from other sources stand,
    // and above the failed strides' marks along the bottom edge.
    const Box lower{box.x, box.y + box.height * 0.55, box.width, box.height * 0.3};
    DrawFrameNote(svg, lower, "成功した stride なし");
  }
  for (int i = 0; i < s.count; ++i) {
    const StrideResult& r = s.stride[i];
    const double x = frame.x(r.step);
    // The period of the same reads, a ring large enough to show around the
    // report's dot where both agree.
    if (r.period.fits()) {
      DrawMarker(svg, kPeriodMark, x, frame.y.Clamped(r.period.rpm()));
    }
    if (quick) {
      // The probe timed no speed by the report's method; a cross tells
      // that its period did not fit either.
      if (!r.period.fits()) DrawMarker(svg, kFailedMark, x, box.Bottom() - 10);
    } else if (r.rpm > 0) {
      DrawMarker(svg, kStrideMark, x, frame.y.Clamped(r.rpm));
    } else {
      DrawMarker(svg, kFailedMark, x, box.Bottom() - 10);
    }
  }
  svg.Close();
}

}  // namespace

void DrawSweepRow(SvgWriter& svg, double rowTop, const PictureData& data) {
  svg.Open("g", {{"id", "sweep"}});
  std::vector<LegendItem> legend;
  if (data.quick) {
    legend = {{LegendItem::Kind::kMark, kPeriodMark, {}, "周期 (probe ごと)"},
              {LegendItem::Kind::kMark, kFailedMark, {}, "周期が合わず (下端)"}};
  } else {
    legend = {
        {LegendItem::Kind::kMark, kStrideMark, {}, "stride ごとの回転数"},
        {LegendItem::Kind::kMark, kFailedMark, {}, "失敗 (下端)"},
        {LegendItem::Kind::kMark, kPeriodMark, {}, "周期 (同じ読み)"},
        {LegendItem::Kind::kLine, {}, kZoneLine, "たぶん中央 (ゾーンの結果)"},
        {LegendItem::Kind::kBand, {}, {}, "その ±1 %"},
    };
  }
  for (const SpeedLevel& level : data.levels) {
    legend.push_back({LegendItem::Kind::kLine, {}, level.style, level.label});
  }
  DrawRowHeading(svg, rowTop, "回転数の推定 — stride ごと", legend);
  const ValueRange speeds = SpeedRange(data);
  for (int column = 0; column < 2; ++column) {
    DrawZone(svg, rowTop, column, data.zones[column], speeds, data.levels,
             data.quick);
  }
  svg.Close();
}

}  // namespace qv::plot
