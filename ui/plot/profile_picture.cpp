/*
 * Builds the picture of a surface profile from top to bottom: a header, a rate plot across the
 * full width, and a row with track lengths on the left and seek times on the right. The rate and
 * track plots share one horizontal axis, the position in percent, so a zone covers the same share
 * of both. Each plot gathers its range from the record, draws the axes, then lays the data over
 * them. A part that opens an SVG group also closes it before an early return, or what follows
 * would end up inside that group.
 */
#include "ui/plot/profile_picture.h"

#include <algorithm>
#include <vector>

#include "ui/plot/picture_layout.h"
#include "ui/plot/zone_steps.h"

namespace qv::plot {

namespace {

// The plots and their legends use the same constants, so a change here reaches both. kHeadLine has
// no legend entry; the heading of the track plot explains it in words.
const MarkStyle kRateMark{Marker::kDot, "#1f4e9c", 2.6};
const LineStyle kRateLine{"#1f4e9c", 1.2, ""};
const LineStyle kMediaLine{"#a04800", 1.8, "6 3"};
const LineStyle kTrackLine{"#1a7a3a", 2, ""};
const LineStyle kHeadLine{"#1a7a3a", 0.8, ""};
const MarkStyle kSeekMark{Marker::kSquare, "#000000", 4};
const MarkStyle kUnsureSeekMark{Marker::kOpenSquare, "#000000", 4};
const LineStyle kSeekLine{"#000000", 1.6, ""};
const MarkStyle kAccessMark{Marker::kCross, "#8a8a8a", 3};

// The share of toByte, counted from byte 0: a record that starts halfway to toByte begins at 50,
// not at 0. Without a positive toByte everything falls on 0.
double Percent(const ProfileRecord& r, double byte) {
  return r.toByte > 0 ? 100 * byte / static_cast<double>(r.toByte) : 0;
}

double ZoneStartPercent(const ProfileRecord& r, const ProfileZone& z) {
  // Multiplied as double, so a large block number cannot overflow an integer.
  return Percent(r, static_cast<double>(z.firstBlock) * r.blockBytes);
}

double ZoneEndPercent(const ProfileRecord& r, const ProfileZone& z) {
  // lastBlock belongs to the zone, hence the + 1: a zone of blocks 0 to 9 ends at the start of
  // block 10, where the next one begins, without a gap.
  return Percent(r, static_cast<double>(z.lastBlock + 1) * r.blockBytes);
}

// Plain functions, so that DrawSteps can take either one as its `value` pointer.
double MediaRate(const ProfileZone& z) { return z.mediaMBps; }
double TrackLength(const ProfileZone& z) { return z.sectorsPerTrack; }

ValueRange PercentRange(const ProfileRecord& r) {
  ValueRange xs;
  xs.Include(Percent(r, static_cast<double>(r.fromByte)));
  xs.Include(Percent(r, static_cast<double>(r.toByte)));
  // Adds no margin, so 0 to 100 stays exact; only a span below one percent is widened, to 1.
  return xs.Padded(0, 1);
}

// Each zone's value as a flat step from its first to its last block, as
// sure as the zone.
void DrawSteps(SvgWriter& svg, const PlotFrame& frame, const ProfileRecord& r,
               double (*value)(const ProfileZone&), const LineStyle& style,
               bool labels) {
  std::vector<ZoneStep> steps;
  for (const ProfileZone& z : r.zones) {
    steps.push_back({ZoneStartPercent(r, z), ZoneEndPercent(r, z), value(z), z.certainty});
  }
  DrawZoneSteps(svg, frame, steps, style, labels);
}

// Either place counts: lengths per head on the record as a whole, or on at least one of its zones.
bool HeadsOfTheirOwn(const ProfileRecord& r) {
  return !r.headSectorsPerTrack.empty() ||
         std::any_of(r.zones.begin(), r.zones.end(),
                     [](const ProfileZone& z) { return !z.headSectorsPerTrack.empty(); });
}

template <typename T>
std::vector<T> Joined(std::vector<T> items, const std::vector<T>& more) {
  // `items` is the function's own copy, so the caller's list is left as it was.
  items.insert(items.end(), more.begin(), more.end());
  return items;
}

// "9 区画", "9 区画 (不確か 3)"
std::string ZoneCountText(const std::vector<ProfileZone>& zones) {
  std::string doubts;
  // Medium and low certainty are listed, in this order and only where they occur; zones of another
  // certainty show up in the total alone.
  for (const ZoneCertainty c : {ZoneCertainty::kMedium, ZoneCertainty::kLow}) {
    const auto n = std::count_if(zones.begin(), zones.end(),
                                 [c](const ProfileZone& z) { return z.certainty == c; });
    if (n == 0) continue;
    doubts += (doubts.empty() ? "" : "、") + std::string(TextOf(c).log) + " " +
              std::to_string(n);
  }
  return std::to_string(zones.size()) + " 区画" + (doubts.empty() ? "" : " (" + doubts + ")");
}

void DrawRateRow(SvgWriter& svg, double top, const ProfileRecord& r) {
  svg.Open("g", {{"id", "rate-curve"}});
  DrawRowHeading(svg, top, "転送速度 — 位置ごとの連続読み出し (1 MB = 1000×1000 bytes)",
                 Joined<LegendItem>(
                     {{LegendItem::Kind::kMarkOnLine, kRateMark, kRateLine, "読み出し"},
                      {LegendItem::Kind::kLine, {}, kMediaLine, "区画の媒体速度"}},
                     DoubtLegend(r.zones, kMediaLine, "媒体速度")));
  // One plot over both columns, from 92 to 692 + 470 = 1162, so 1070 units wide.
  const Box left = PlotBox(top, 0);
  const Box box{left.x, left.y, PlotBox(top, 1).Right() - left.x, left.height};
  ValueRange ys;
  // Puts 0 on the axis, so that heights can be compared as rates.
  ys.Include(0);
  for (const ProfilePlace& p : r.places) ys.Include(p.mbps);
  for (const ProfileZone& z : r.zones) ys.Include(z.mediaMBps);
  // Leaves a tenth free above the highest value, 200 giving 220. If nothing is above 0 the top is
  // 1, which keeps the scale from having no height.
  ys.hi = ys.hi > 0 ? ys.hi * 1.1 : 1;
  // Depends on the places alone: zones without places are not drawn here.
  if (r.places.empty()) {
    DrawEmptyNote(svg, box, "測定なし");
    svg.Close();
    return;
  }
  const PlotFrame frame(box, PercentRange(r), ys);
  DrawAxes(svg, frame, "位置 (%)", "転送速度 (MB/s)");
  // Drawn before the readings, so that the curve and its dots lie on top of the zone steps.
  DrawSteps(svg, frame, r, MediaRate, kMediaLine, false);
  std::vector<double> xs;
  std::vector<double> yv;
  for (const ProfilePlace& p : r.places) {
    // A place without a positive rate gets no dot, and the curve runs straight from its left
    // neighbour to its right one.
    if (p.mbps <= 0) continue;
    xs.push_back(frame.x(Percent(r, static_cast<double>(p.offset))));
    yv.push_back(frame.y.Clamped(p.mbps));
  }
  DrawPolyline(svg, xs, yv, kRateLine);
  for (std::size_t i = 0; i < xs.size(); ++i) DrawMarker(svg, kRateMark, xs[i], yv[i]);
  svg.Close();
}

void DrawTrackPlot(SvgWriter& svg, double top, const ProfileRecord& r) {
  svg.Open("g", {{"id", "track-length"}});
  // A layout written surface by surface, or heads of their own track
  // lengths, are no zones of their own: a note.
  DrawColumnHeading(svg, top, 0, "区画ごとのトラック長",
                    ZoneCountText(r.zones) +
                        (r.layout == TrackLayout::kSerpentine ? "、トラックは蛇行" : "") +
                        (HeadsOfTheirOwn(r) ? "、ヘッドごとに長さが違う (細線は各ヘッド、太線は平均)"
                                            : ""));
  const Box box = PlotBox(top, 0);
  if (r.zones.empty()) {
    DrawEmptyNote(svg, box, "区画は分からない");
    svg.Close();
    return;
  }
  ValueRange ys;
  ys.Include(0);
  std::size_t heads = 0;
  for (const ProfileZone& z : r.zones) {
    ys.Include(z.sectorsPerTrack);
    for (const int l : z.headSectorsPerTrack) ys.Include(l);
    // The largest number of heads in any zone sets how many thin lines are drawn.
    heads = std::max(heads, z.headSectorsPerTrack.size());
  }
  // Needs no fallback for lengths of 0: LinearScale widens a domain without width to 1.
  ys.hi *= 1.1;
  const PlotFrame frame(box, PercentRange(r), ys);
  DrawAxes(svg, frame, "位置 (%)", "セクタ/周");
  // Each head's own length, head by head, thin beside the mean.
  for (std::size_t h = 0; h < heads; ++h) {
    std::vector<ZoneStep> steps;
    for (const ProfileZone& z : r.zones) {
      // A zone with fewer heads listed uses its mean for the missing ones, so that each head's
      // line still crosses all zones.
      const double value = h < z.headSectorsPerTrack.size() ? z.headSectorsPerTrack[h]
                                                            : z.sectorsPerTrack;
      steps.push_back({ZoneStartPercent(r, z), ZoneEndPercent(r, z), value, z.certainty});
    }
    DrawZoneSteps(svg, frame, steps, kHeadLine, false);
  }
  // Drawn last, over the thin lines, and alone in asking for labels, so that the numbers are not
  // repeated for each head.
  DrawSteps(svg, frame, r, TrackLength, kTrackLine, true);
  svg.Close();
}

void DrawSeekPlot(SvgWriter& svg, double top, const ProfileRecord& r) {
  svg.Open("g", {{"id", "seek-curve"}});
  const std::string note =
      r.overheadMs >= 0 ? "読み出し前 " + FixedText(r.overheadMs, 3) + " ms を除く" : "";
  DrawColumnHeading(svg, top, 1, "シーク時間", note);
  const Box box = PlotBox(top, 1);
  // Either kind of point is enough for a plot; only when both are missing does the note take its
  // place.
  if (r.seeks.empty() && r.accesses.empty()) {
    DrawEmptyNote(svg, box, "測定なし");
    svg.Close();
    return;
  }
  ValueRange xs;
  ValueRange ys;
  xs.Include(0);
  ys.Include(0);
  for (const SeekPoint& s : r.seeks) {
    xs.Include(s.distanceTracks);
    ys.Include(s.seekMs);
  }
  for (const AccessPoint& a : r.accesses) {
    xs.Include(a.distanceTracks);
    ys.Include(a.ms);
  }
  ys.hi = ys.hi > 0 ? ys.hi * 1.1 : 1;
  // The padding moves the left end a little below 0, [0, 1000] becoming [-20, 1020], so markers at
  // distance 0 stand clear of the border.
  const PlotFrame frame(box, xs.Padded(0.02, 10), ys);
  DrawAxes(svg, frame, "距離 (トラック)", "時間 (ms)");
  // The grey crosses come first, so that they do not cover the seek curve and its points.
  for (const AccessPoint& a : r.accesses) {
    DrawMarker(svg, kAccessMark, frame.x(a.distanceTracks), frame.y.Clamped(a.ms));
  }
  // Sorts a copy, as the record is const. The polyline joins points in the order given, so
  // unsorted distances would make it run back and forth.
  std::vector<SeekPoint> seeks = r.seeks;
  std::sort(seeks.begin(), seeks.end(), [](const SeekPoint& a, const SeekPoint& b) {
    return a.distanceTracks < b.distanceTracks;
  });
  // The curve joins the sure points only: one whose wait may be anywhere
  // stands on its own, hollow.
  std::vector<double> px;
  std::vector<double> py;
  for (const SeekPoint& s : seeks) {
    if (!s.sure) continue;
    px.push_back(frame.x(s.distanceTracks));
    py.push_back(frame.y.Clamped(s.seekMs));
  }
  DrawPolyline(svg, px, py, kSeekLine);
  // Goes through all seeks, sure or not, after the curve so that the markers lie over it. The
  // class on each group keeps the two kinds apart in the SVG itself.
  for (const SeekPoint& s : seeks) {
    svg.Open("g", {{"class", s.sure ? "seek sure" : "seek unsure"}});
    DrawMarker(svg, s.sure ? kSeekMark : kUnsureSeekMark, frame.x(s.distanceTracks),
               frame.y.Clamped(s.seekMs));
    svg.Close();
  }
  svg.Close();
}

void DrawHeader(SvgWriter& svg, const ProfileRecord& r, const std::string& version,
                const std::string& devicePath) {
  svg.Open("g", {{"id", "header"}});
  svg.Text("text", {{"x", "24"}, {"y", "34"}, {"font-size", "22"},
                    {"font-weight", "bold"}},
           "Quenvarix v" + version + " — 表面の図");
  svg.Text("text", {{"x", "24"}, {"y", "62"}, {"font-size", "15"}},
           "対象 HDD：" + DriveText(r.description, devicePath));
  std::string facts = std::to_string(r.places.size()) + " か所, " +
                      std::to_string(r.zones.size()) + " 区画, 所要 " +
                      FixedText(r.driveSeconds, 1) + " 秒 (予算 " +
                      FixedText(r.budgetSeconds, 0) + " 秒)";
  // Replaces the counts when the profile was not completed; the plots below are still drawn from
  // what the record holds.
  if (!r.done) facts = "失敗 (読めない)";
  svg.Text("text", {{"x", "24"}, {"y", "88"}, {"font-size", "15"},
                    {"font-weight", "bold"}},
           facts);
  svg.Close();
}

}  // namespace

std::string ProfilePictureSvg(const ProfileRecord& record,
                              const std::string& version,
                              const std::string& devicePath) {
  // Header and two rows: 112 + 2 * 370 = 852 units.
  const double height = kHeaderHeight + 2 * kRowHeight;
  SvgWriter svg(kPictureWidth, height,
                {{"font-family", kFontStack}, {"fill", "#000000"}});
  // An SVG has no background of its own, so white is laid down first; written later, it would
  // cover what was drawn before it.
  svg.Empty("rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "#ffffff"}});
  DrawHeader(svg, record, version, devicePath);
  DrawRateRow(svg, kHeaderHeight, record);
  const double second = kHeaderHeight + kRowHeight;
  svg.Open("g", {{"id", "zones-and-seeks"}});
  // One legend serves both plots of the second row, so it is put together here and not inside
  // either plot.
  std::vector<LegendItem> legend =
      Joined<LegendItem>({{LegendItem::Kind::kLine, {}, kTrackLine, "トラック長"}},
                         DoubtLegend(record.zones, kTrackLine, "トラック長"));
  legend.push_back({LegendItem::Kind::kMarkOnLine, kSeekMark, kSeekLine,
                    "シーク (回転待ちを除く)"});
  // The hollow square is explained only if at least one seek is drawn that way.
  if (std::any_of(record.seeks.begin(), record.seeks.end(),
                  [](const SeekPoint& s) { return !s.sure; })) {
    legend.push_back({LegendItem::Kind::kMark, kUnsureSeekMark, {},
                      "シーク (不確か: 区画か読み出しのばらつき)"});
  }
  legend.push_back({LegendItem::Kind::kMark, kAccessMark, {}, "ランダム読み出し"});
  DrawRowHeading(svg, second, "区画とシーク", legend);
  DrawTrackPlot(svg, second, record);
  DrawSeekPlot(svg, second, record);
  svg.Close();
  return svg.Finish();
}

}  // namespace qv::plot
