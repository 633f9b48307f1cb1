// What the picture of a run shows and where: three rows (the sweep, the
// rhythm of the reads, the rates), each with the outer zone on the left and
// the inner zone on the right.
#pragma once

#include <string>
#include <vector>

#include "estimate/zone_sweep.h"
#include "ui/plot/plot_frame.h"
#include "ui/plot/plot_marks.h"

namespace qv::plot {

// The picture's view of one zone.
struct ZoneView {
  std::string name;  // "外周", "内周"
  const ZoneStrides* strides = nullptr;
  const ZoneSummary* summary = nullptr;
  int speed = 0;  // the sweep's result in rpm, 0 when the zone failed
  double periodRpm = 0;  // the period of the zone's probes, 0 for none
};

// A speed drawn across the sweep: the report's, and any other opinion.
struct SpeedLevel {
  std::string label;  // "回転数(推定) 7200 rpm"
  double rpm = 0;
  LineStyle style;
};

struct PictureData {
  ZoneView zones[2];  // outer, inner
  std::vector<SpeedLevel> levels;
  // A quick run: its strides carry periods only, no speed by the report's
  // method and no rates.
  bool quick = false;
};

inline constexpr const char* kFontStack =
    "'Noto Sans CJK JP', 'Noto Sans JP', 'Hiragino Sans', 'Yu Gothic', "
    "Meiryo, sans-serif";

inline constexpr double kPictureWidth = 1200;
inline constexpr double kHeaderHeight = 112;
inline constexpr double kRowHeight = 370;

// The drive as the header names it: its description and, where it has one,
// its device path.
std::string DriveText(const std::string& description, const std::string& path);

// The plot rectangle of `column` (0 outer, 1 inner) in the row at `rowTop`.
Box PlotBox(double rowTop, int column);

// The row's title and its legend, in the first lines of the row.
void DrawRowHeading(SvgWriter& svg, double rowTop, const std::string& title,
                    const std::vector<LegendItem>& legend);

// The zone's name and a short note, just above its plot.
void DrawColumnHeading(SvgWriter& svg, double rowTop, int column,
                       const std::string& name, const std::string& note);

// The strides of one zone as a data range, padded; empty without strides.
ValueRange StrideRange(const ZoneStrides& strides);

void DrawSweepRow(SvgWriter& svg, double rowTop, const PictureData& data);
void DrawRhythmRow(SvgWriter& svg, double rowTop, const PictureData& data);
void DrawRateRow(SvgWriter& svg, double rowTop, const PictureData& data);

}  // namespace qv::plot
