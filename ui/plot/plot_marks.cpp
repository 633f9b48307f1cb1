/*
 * Turns markers, lines, bands and legends into SVG elements. Plots and legend go through the same
 * DrawMarker and LineElement, so a legend sample has the shape, colour and dashes of what it
 * names. DrawLevel and DrawBand take data values and clamp them to the frame, while DrawMarker and
 * DrawPolyline take picture coordinates and draw them as given. Band fills refer to the hatch by
 * its id, so a picture with bands also needs the definition from DefineBandPattern.
 */
#include "ui/plot/plot_marks.h"

#include <algorithm>

namespace qv::plot {

namespace {

// Ties the pattern's definition to the fills that name it as url(#...); both sides must use the
// same id.
constexpr const char* kBandPattern = "band-hatch";

// Writes "x,y x,y ...", a form that a polygon's points and the M and L commands of a path both
// accept.
std::string Points(std::initializer_list<std::pair<double, double>> points) {
  std::string text;
  for (const auto& [x, y] : points) {
    if (!text.empty()) text += " ";
    text += SvgNumber(x) + "," + SvgNumber(y);
  }
  return text;
}

}  // namespace

void DrawMarker(SvgWriter& svg, const MarkStyle& style, double x, double y) {
  const double s = style.size;
  const std::string& c = style.colour;
  switch (style.marker) {
    case Marker::kDot:
      svg.Empty("circle", {{"cx", SvgNumber(x)}, {"cy", SvgNumber(y)},
                           {"r", SvgNumber(s)}, {"fill", c}});
      break;
    // Filled white, so that lines underneath do not show through. Half of the stroke lies outside
    // the radius: size 4.5 reaches 3.6 + 0.65 = 4.25 from the centre.
    case Marker::kRing:
      svg.Empty("circle", {{"cx", SvgNumber(x)}, {"cy", SvgNumber(y)},
                           {"r", SvgNumber(s * 0.8)}, {"fill", "#ffffff"},
                           {"stroke", c}, {"stroke-width", "1.3"}});
      break;
    // The tip has the smaller y because y grows downwards: size 5 at (100, 50) gives 100,44 105,54
    // 95,54.
    case Marker::kTriangle:
      svg.Empty("polygon",
                {{"points", Points({{x, y - s * 1.2}, {x + s, y + s * 0.8},
                                    {x - s, y + s * 0.8}})},
                 {"fill", c}});
      break;
    // Two strokes in one path; the second M lifts the pen between them.
    case Marker::kCross:
      svg.Empty("path", {{"d", "M" + Points({{x - s, y - s}}) + "L" +
                                   Points({{x + s, y + s}}) + "M" +
                                   Points({{x - s, y + s}}) + "L" +
                                   Points({{x + s, y - s}})},
                         {"stroke", c}, {"stroke-width", "2.2"}});
      break;
    case Marker::kSquare:
      svg.Empty("rect", {{"x", SvgNumber(x - s * 0.85)},
                         {"y", SvgNumber(y - s * 0.85)},
                         {"width", SvgNumber(s * 1.7)},
                         {"height", SvgNumber(s * 1.7)}, {"fill", c}});
      break;
    // Its side is a little shorter than that of kSquare because the stroke adds to it: at size 4
    // it reaches 3.2 + 0.65 = 3.85 from the centre, the solid one 3.4.
    case Marker::kOpenSquare:
      svg.Empty("rect", {{"x", SvgNumber(x - s * 0.8)},
                         {"y", SvgNumber(y - s * 0.8)},
                         {"width", SvgNumber(s * 1.6)},
                         {"height", SvgNumber(s * 1.6)}, {"fill", "#ffffff"},
                         {"stroke", c}, {"stroke-width", "1.3"}});
      break;
    case Marker::kDiamond:
      svg.Empty("polygon", {{"points", Points({{x, y - s * 1.1}, {x + s, y},
                                               {x, y + s * 1.1}, {x - s, y}})},
                            {"fill", "#ffffff"}, {"stroke", c},
                            {"stroke-width", "1.5"}});
      break;
  }
}

namespace {

void LineElement(SvgWriter& svg, double x1, double y1, double x2, double y2,
                 const LineStyle& style) {
  // A solid line goes without the dash attribute, as an empty string names no dashes; DrawPolyline
  // writes "none" for the same case.
  if (style.dashes.empty()) {
    svg.Empty("line", {{"x1", SvgNumber(x1)}, {"y1", SvgNumber(y1)},
                       {"x2", SvgNumber(x2)}, {"y2", SvgNumber(y2)},
                       {"stroke", style.colour},
                       {"stroke-width", SvgNumber(style.width)}});
  } else {
    svg.Empty("line", {{"x1", SvgNumber(x1)}, {"y1", SvgNumber(y1)},
                       {"x2", SvgNumber(x2)}, {"y2", SvgNumber(y2)},
                       {"stroke", style.colour},
                       {"stroke-width", SvgNumber(style.width)},
                       {"stroke-dasharray", style.dashes}});
  }
}

}  // namespace

void DrawLevel(SvgWriter& svg, const PlotFrame& frame, double value,
               const LineStyle& style) {
  // A value beyond the scale is drawn along the nearer edge of the frame instead of across
  // headings or neighbouring plots.
  const double y = frame.y.Clamped(value);
  LineElement(svg, frame.box.x, y, frame.box.Right(), y, style);
}

void DrawPolyline(SvgWriter& svg, const std::vector<double>& xs,
                  const std::vector<double>& ys, const LineStyle& style) {
  // One point makes no line, so a caller that wants it seen has to draw a marker for it.
  if (xs.size() < 2) return;
  std::string points;
  // Stops at the end of the shorter list, so a surplus x or y is left out.
  for (std::size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
    if (!points.empty()) points += " ";
    points += SvgNumber(xs[i]) + "," + SvgNumber(ys[i]);
  }
  svg.Empty("polyline", {{"points", points}, {"fill", "none"},
                         {"stroke", style.colour},
                         {"stroke-width", SvgNumber(style.width)},
                         {"stroke-dasharray",
                          style.dashes.empty() ? "none" : style.dashes}});
}

void DefineBandPattern(SvgWriter& svg) {
  // userSpaceOnUse keeps the tile at 8 picture units whatever the size of the shape it fills, so
  // the hatch looks alike in a plot and in the legend.
  svg.Open("pattern", {{"id", kBandPattern}, {"width", "8"}, {"height", "8"},
                       {"patternUnits", "userSpaceOnUse"},
                       {"patternTransform", "rotate(45)"}});
  svg.Empty("rect", {{"width", "8"}, {"height", "8"}, {"fill", "#e4e4e4"}});
  svg.Empty("line", {{"x1", "0"}, {"y1", "0"}, {"x2", "0"}, {"y2", "8"},
                     {"stroke", "#b8b8b8"}, {"stroke-width", "2"}});
  svg.Close();
}

void DrawBand(SvgWriter& svg, const PlotFrame& frame, double lo, double hi) {
  // The upper data value gives the smaller y, hence the top. A band wholly above or below the
  // scale collapses to height 0 at that edge.
  const double top = frame.y.Clamped(hi);
  const double bottom = frame.y.Clamped(lo);
  svg.Empty("rect", {{"class", "band"},
                     {"x", SvgNumber(frame.box.x)}, {"y", SvgNumber(top)},
                     {"width", SvgNumber(frame.box.width)},
                     {"height", SvgNumber(std::max(bottom - top, 0.0))},
                     {"fill", std::string("url(#") + kBandPattern + ")"}});
}

void DrawLegend(SvgWriter& svg, double x, double y, double right,
                const std::vector<LegendItem>& items) {
  // Must agree with the font size of the group below, or the widths reckoned here do not match the
  // text drawn.
  constexpr double kFont = 13;
  constexpr double kSampleWidth = 36;
  const double left = x;
  svg.Open("g", {{"class", "legend"}, {"font-size", "13"}});
  for (const LegendItem& item : items) {
    // The first item of a row stays even if it is too long, since a fresh row would give it no
    // more room. Wrapping repeats as often as needed, 18 units lower each time. kSampleWidth is
    // the widest advance of the samples below, so an item with a smaller sample may wrap slightly
    // early.
    if (x > left && x + kSampleWidth + TextWidth(item.text, kFont) > right) {
      x = left;
      y += 18;
    }
    // Raises the sample from the text baseline to about the middle of the letters.
    const double middle = y - 4.5;
    switch (item.kind) {
      case LegendItem::Kind::kMark:
        DrawMarker(svg, item.mark, x + 9, middle);
        x += 20;
        break;
      case LegendItem::Kind::kLine:
        LineElement(svg, x, middle, x + 30, middle, item.line);
        x += 36;
        break;
      case LegendItem::Kind::kMarkOnLine:
        LineElement(svg, x, middle, x + 30, middle, item.line);
        DrawMarker(svg, item.mark, x + 15, middle);
        x += 36;
        break;
      case LegendItem::Kind::kBand:
        svg.Empty("rect", {{"x", SvgNumber(x)}, {"y", SvgNumber(middle - 6)},
                           {"width", "26"}, {"height", "12"},
                           {"fill", std::string("url(#") + kBandPattern + ")"},
                           {"stroke", "#888888"}, {"stroke-width", "0.6"}});
        x += 32;
        break;
    }
    svg.Text("text", {{"x", SvgNumber(x)}, {"y", SvgNumber(y)}}, item.text);
    // The next item starts after the estimated text width and a gap of 22, so an estimate that is
    // too small eats into the gap first.
    x += TextWidth(item.text, kFont) + 22;
  }
  svg.Close();
}

}  // namespace qv::plot
