/*
 * Draws the parts of a plot that frame its data: border, grid, tick labels, axis titles and notes.
 * Text widths are estimated from the bytes of the text, not measured, and the estimate decides
 * both how many x ticks fit and how wide the plate behind a note is. SVG paints elements in the
 * order they are written, so DrawAxes has to come before the data and before a note laid over the
 * grid.
 */
#include "ui/plot/plot_frame.h"

#include <cstdio>

namespace qv::plot {

// Rounds as printf does, so 12.46 with one decimal gives "12.5"; text beyond 63 characters is cut
// off.
std::string FixedText(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Counts each UTF-8 character once, by its lead byte; continuation bytes (0x80 to 0xBF) add
// nothing. "9 区画" at size 16 gives 2 * 8.96 + 2 * 16 = 49.92.
double TextWidth(const std::string& text, double fontSize) {
  double width = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      width += fontSize * 0.56;
    } else if (c >= 0xE0) {
      width += fontSize;  // lead byte of a three- or four-byte character
    } else if (c >= 0xC0) {
      width += fontSize * 0.6;
    }
  }
  return width;
}

std::vector<double> FittingTicks(const PlotFrame& frame, double fontSize,
                                 int* decimals) {
  std::vector<double> ticks;
  // Keeps the first set whose labels fit, starting with the most ticks. If none fits, the set for
  // a count of 2 is returned all the same, and `decimals` belongs to the returned set because each
  // pass sets it anew.
  for (int count = 8; count >= 2; --count) {
    ticks = NiceTicks(frame.x.domainLo(), frame.x.domainHi(), count);
    *decimals = TickDecimals(ticks);
    bool fit = true;
    for (std::size_t i = 1; i < ticks.size() && fit; ++i) {
      // Centred labels meet where half of each fills the space between;
      // a gap of a word keeps them apart to the eye.
      const double room = frame.x(ticks[i]) - frame.x(ticks[i - 1]);
      // At size 13 the labels "1000" and "1500" are 29.12 wide each, so their ticks need 29.12 +
      // 19.5 = 48.62 units between them.
      const double half = (TextWidth(FixedText(ticks[i - 1], *decimals), fontSize) +
                           TextWidth(FixedText(ticks[i], *decimals), fontSize)) / 2;
      fit = room >= half + 1.5 * fontSize;
    }
    if (fit) break;
  }
  return ticks;
}

void DrawAxes(SvgWriter& svg, const PlotFrame& frame, const std::string& xTitle,
              const std::string& yTitle) {
  const Box& b = frame.box;
  svg.Open("g", {{"class", "axes"}, {"font-size", "13"}});
  svg.Empty("rect", {{"x", SvgNumber(b.x)}, {"y", SvgNumber(b.y)},
                     {"width", SvgNumber(b.width)},
                     {"height", SvgNumber(b.height)}, {"fill", "#ffffff"},
                     {"stroke", "#000000"}, {"stroke-width", "1"}});

  int xDecimals = 0;
  const auto xTicks = FittingTicks(frame, 13, &xDecimals);
  for (const double t : xTicks) {
    const std::string px = SvgNumber(frame.x(t));
    // One line is both grid line and tick mark: it runs 5 units past the lower edge of the frame.
    svg.Empty("line", {{"x1", px}, {"y1", SvgNumber(b.y)}, {"x2", px},
                       {"y2", SvgNumber(b.Bottom() + 5)}, {"stroke", "#d0d0d0"},
                       {"stroke-width", "0.8"}});
    svg.Text("text", {{"x", px}, {"y", SvgNumber(b.Bottom() + 19)},
                      {"text-anchor", "middle"}},
             FixedText(t, xDecimals));
  }
  // The y labels stand above one another, so their widths cannot make them collide and no fitting
  // is needed.
  const auto yTicks = NiceTicks(frame.y.domainLo(), frame.y.domainHi(), 6);
  const int yDecimals = TickDecimals(yTicks);
  for (const double t : yTicks) {
    const std::string py = SvgNumber(frame.y(t));
    svg.Empty("line", {{"x1", SvgNumber(b.x - 5)}, {"y1", py},
                       {"x2", SvgNumber(b.Right())}, {"y2", py},
                       {"stroke", "#d0d0d0"}, {"stroke-width", "0.8"}});
    // The baseline lies 4.5 below the grid line, which centres the digits on it.
    svg.Text("text", {{"x", SvgNumber(b.x - 8)}, {"y", SvgNumber(frame.y(t) + 4.5)},
                      {"text-anchor", "end"}},
             FixedText(t, yDecimals));
  }
  // The border again, above the grid.
  svg.Empty("rect", {{"x", SvgNumber(b.x)}, {"y", SvgNumber(b.y)},
                     {"width", SvgNumber(b.width)},
                     {"height", SvgNumber(b.height)}, {"fill", "none"},
                     {"stroke", "#000000"}, {"stroke-width", "1"}});
  svg.Text("text", {{"x", SvgNumber(b.x + b.width / 2)},
                    {"y", SvgNumber(b.Bottom() + 38)}, {"text-anchor", "middle"},
                    {"font-size", "14"}},
           xTitle);
  const std::string titleX = SvgNumber(b.x - 58);
  const std::string titleY = SvgNumber(b.y + b.height / 2);
  // Turned about its own anchor point; without that centre, SVG would rotate the title about the
  // picture's origin and carry it away from the axis.
  svg.Text("text", {{"x", titleX}, {"y", titleY}, {"text-anchor", "middle"},
                    {"font-size", "14"},
                    {"transform", "rotate(-90 " + titleX + " " + titleY + ")"}},
           yTitle);
  svg.Close();
}

// The white plate hides the grid behind the text. It leaves 8 units on either side of the
// estimated width and reaches from 16 above the middle to 8 below it.
void DrawFrameNote(SvgWriter& svg, const Box& box, const std::string& note) {
  const double width = TextWidth(note, 16) + 16;
  const double middleX = box.x + box.width / 2;
  const double middleY = box.y + box.height / 2;
  svg.Empty("rect", {{"x", SvgNumber(middleX - width / 2)},
                     {"y", SvgNumber(middleY - 16)}, {"width", SvgNumber(width)},
                     {"height", "24"}, {"fill", "#ffffff"}, {"stroke", "#808080"},
                     {"stroke-width", "0.8"}});
  svg.Text("text", {{"x", SvgNumber(middleX)}, {"y", SvgNumber(middleY + 1.5)},
                    {"text-anchor", "middle"}, {"font-size", "16"}},
           note);
}

// Draws the border itself, since it takes the place of DrawAxes where there is nothing to scale.
void DrawEmptyNote(SvgWriter& svg, const Box& box, const std::string& note) {
  svg.Empty("rect", {{"x", SvgNumber(box.x)}, {"y", SvgNumber(box.y)},
                     {"width", SvgNumber(box.width)},
                     {"height", SvgNumber(box.height)}, {"fill", "#ffffff"},
                     {"stroke", "#000000"}, {"stroke-width", "1"}});
  DrawFrameNote(svg, box, note);
}

}  // namespace qv::plot
