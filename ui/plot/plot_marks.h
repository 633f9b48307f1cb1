// What the plots draw with: point markers that differ by shape (not only by
// colour), line styles that differ by dashes, and the legend that names them.
#pragma once

#include <string>
#include <vector>

#include "ui/plot/plot_frame.h"
#include "ui/plot/svg_writer.h"

namespace qv::plot {

// kOpenSquare: a kSquare drawn hollow, for a point in doubt.
enum class Marker { kDot, kRing, kTriangle, kCross, kSquare, kOpenSquare, kDiamond };

struct MarkStyle {
  Marker marker = Marker::kDot;
  std::string colour = "#000000";
  double size = 4.5;  // half the marker's width
};

struct LineStyle {
  std::string colour = "#000000";
  double width = 1.5;
  std::string dashes;  // SVG stroke-dasharray, empty for a solid line
};

void DrawMarker(SvgWriter& svg, const MarkStyle& style, double x, double y);

// A horizontal line across the frame at data value `value` (clamped).
void DrawLevel(SvgWriter& svg, const PlotFrame& frame, double value,
               const LineStyle& style);

// A polyline through the points, in picture coordinates.
void DrawPolyline(SvgWriter& svg, const std::vector<double>& xs,
                  const std::vector<double>& ys, const LineStyle& style);

// The band of data values [lo, hi] across the frame, grey and hatched so
// that it survives printing in black and white.
void DrawBand(SvgWriter& svg, const PlotFrame& frame, double lo, double hi);

// The hatch pattern that DrawBand uses; once per picture, in <defs>.
void DefineBandPattern(SvgWriter& svg);

struct LegendItem {
  enum class Kind { kMark, kLine, kMarkOnLine, kBand } kind = Kind::kMark;
  MarkStyle mark;
  LineStyle line;
  std::string text;
};

// The items in a row from (x, y), the text baseline, going on in a second
// row 18 units lower when an item would pass `right`.
void DrawLegend(SvgWriter& svg, double x, double y, double right,
                const std::vector<LegendItem>& items);

}  // namespace qv::plot
