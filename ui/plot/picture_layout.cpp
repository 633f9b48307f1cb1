/*
 * Places the parts that the rows of a picture share: the plot rectangles, the headings above them
 * and the horizontal range of the strides. Vertical positions count from the row's top, which the
 * caller passes in, so the same code serves a row at any height.
 */
#include "ui/plot/picture_layout.h"

namespace qv::plot {

namespace {

// Left edges of the two columns. The left plot ends at 92 + 470 = 562, which leaves 130 units for
// the right plot's tick labels and axis title.
constexpr double kPlotLeft[2] = {92, 692};
constexpr double kPlotWidth = 470;
constexpr double kPlotTop = 92;  // below the row's top
constexpr double kPlotHeight = 220;

}  // namespace

std::string DriveText(const std::string& description, const std::string& path) {
  if (path.empty()) return description;
  return description.empty() ? path : description + " (" + path + ")";
}

Box PlotBox(double rowTop, int column) {
  return {kPlotLeft[column], rowTop + kPlotTop, kPlotWidth, kPlotHeight};
}

void DrawRowHeading(SvgWriter& svg, double rowTop, const std::string& title,
                    const std::vector<LegendItem>& legend) {
  svg.Text("text", {{"x", "24"}, {"y", SvgNumber(rowTop + 24)},
                    {"font-size", "18"}, {"font-weight", "bold"}},
           title);
  DrawLegend(svg, 40, rowTop + 48, kPictureWidth - 20, legend);
}

void DrawColumnHeading(SvgWriter& svg, double rowTop, int column,
                       const std::string& name, const std::string& note) {
  const Box box = PlotBox(rowTop, column);
  svg.Text("text", {{"x", SvgNumber(box.x)}, {"y", SvgNumber(box.y - 9)},
                    {"font-size", "16"}, {"font-weight", "bold"}},
           name);
  svg.Text("text", {{"x", SvgNumber(box.x + TextWidth(name, 16) + 12)},
                    {"y", SvgNumber(box.y - 9)}, {"font-size", "13"}},
           note);
}

ValueRange StrideRange(const ZoneStrides& strides) {
  ValueRange xs;
  for (int i = 0; i < strides.count; ++i) xs.Include(strides.stride[i].step);
  // Returned before padding, which would give an empty range a width.
  if (xs.empty) return xs;
  // At least ten strides wide, so that the ticks fall on whole strides, and
  // never below stride 0.
  xs = xs.Padded(0.04, 10);
  // Shifts the range instead of cutting it, so its width stays: a lone stride of 2 is padded to
  // [-3, 7] and becomes [0, 10].
  if (xs.lo < 0) {
    xs.hi -= xs.lo;
    xs.lo = 0;
  }
  return xs;
}

}  // namespace qv::plot
