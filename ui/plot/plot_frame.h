// One plot of the picture: its rectangle, its two scales, and its axes with
// ticks, grid lines and the names and units of both quantities.
#pragma once

#include <string>
#include <vector>

#include "ui/plot/plot_scale.h"
#include "ui/plot/svg_writer.h"

namespace qv::plot {

struct Box {
  double x = 0;  // left
  double y = 0;  // top
  double width = 0;
  double height = 0;
  double Right() const { return x + width; }
  double Bottom() const { return y + height; }
};

struct PlotFrame {
  Box box;
  LinearScale x;
  LinearScale y;

  PlotFrame(const Box& area, const ValueRange& xs, const ValueRange& ys)
      : box(area),
        x(xs.lo, xs.hi, area.x, area.Right()),
        y(ys.lo, ys.hi, area.Bottom(), area.y) {}
};

// The ticks of the x axis, as many as eight, fewer where their labels at
// this font size would run into each other.
std::vector<double> FittingTicks(const PlotFrame& frame, double fontSize,
                                 int* decimals);

// The frame's border, grid, tick labels and axis titles ("step (セクタ)",
// "rpm", ...); the data is drawn over it afterwards.
void DrawAxes(SvgWriter& svg, const PlotFrame& frame, const std::string& xTitle,
              const std::string& yTitle);

// A note in the middle of an empty frame ("測定なし", ...).
void DrawEmptyNote(SvgWriter& svg, const Box& box, const std::string& note);

// A note in the middle of a frame drawn over its axes, legible over grid
// lines.
void DrawFrameNote(SvgWriter& svg, const Box& box, const std::string& note);

// The approximate width of `text` at `fontSize`: full width for CJK, a bit
// over half for the rest.
double TextWidth(const std::string& text, double fontSize);

// Fixed-decimal text of a value: "7200", "0.8", "12.5".
std::string FixedText(double value, int decimals);

}  // namespace qv::plot
