/*
 * Draws zone values as horizontal steps whose line style shows how certain each one is.
 * DrawZoneSteps splits the steps into runs of equal certainty and gives each run its own group,
 * its polyline and, where it fits, a label. DoubtLegend takes its styles from the same StepStyle,
 * so legend and drawing agree as long as both are given the same sure line.
 */
#include "ui/plot/zone_steps.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qv::plot {

namespace {

constexpr double kLabelFont = 12;
// The legend entries come out in this order.
constexpr ZoneCertainty kInDoubt[] = {ZoneCertainty::kMedium, ZoneCertainty::kLow};

// "#rrggbb" moved `share` of the way to white.
std::string Lighter(const std::string& colour, double share) {
  // A colour in another form, such as a name, is returned unchanged and so is not lightened.
  if (colour.size() != 7 || colour[0] != '#') return colour;
  const long rgb = std::strtol(colour.c_str() + 1, nullptr, 16);
  char text[8];
  int parts[3];
  for (int i = 0; i < 3; ++i) {
    const int c = static_cast<int>((rgb >> (16 - 8 * i)) & 0xff);
    // Adding 0.5 rounds to the nearest value: with a share of 0.4, a channel of 0x40 (64) becomes
    // 140.4 and prints as 8c. The share must lie between 0 and 1 to keep each channel within two
    // digits.
    parts[i] = static_cast<int>(c + (255 - c) * share + 0.5);
  }
  std::snprintf(text, sizeof text, "#%02x%02x%02x", parts[0], parts[1], parts[2]);
  return text;
}

}  // namespace

LineStyle StepStyle(const LineStyle& sure, ZoneCertainty certainty) {
  LineStyle style = sure;
  switch (certainty) {
    case ZoneCertainty::kHigh:
      break;
    case ZoneCertainty::kMedium:
      // The choice depends on whether the sure line has dashes, not on which ones: a sure line of
      // "7 4" gives "8 3 2 3".
      style.dashes = sure.dashes.empty() ? "8 3" : "8 3 2 3";
      break;
    case ZoneCertainty::kLow:
      style.colour = Lighter(sure.colour, 0.4);
      style.dashes = "2 3";
      break;
  }
  return style;
}

void DrawZoneSteps(SvgWriter& svg, const PlotFrame& frame,
                   const std::vector<ZoneStep>& steps, const LineStyle& sure,
                   bool labels) {
  std::size_t i = 0;
  while (i < steps.size()) {
    const ZoneCertainty certainty = steps[i].certainty;
    // The scan takes in at least step i itself, so each pass of the outer loop advances.
    std::size_t end = i;
    while (end < steps.size() && steps[end].certainty == certainty) ++end;
    // Each row starts with the rise from the zone before, in its own style.
    std::vector<double> xs;
    std::vector<double> ys;
    // The extra point has this run's left edge and the previous run's height, so the rise is
    // vertical even if a gap separates the two zones.
    if (i > 0) {
      xs.push_back(frame.x.Clamped(steps[i].from));
      ys.push_back(frame.y.Clamped(steps[i - 1].value));
    }
    for (std::size_t z = i; z < end; ++z) {
      const double y = frame.y.Clamped(steps[z].value);
      // Two points make the flat part. The polyline itself links one step to the next, vertically
      // where the first one's end is the second one's start.
      xs.push_back(frame.x.Clamped(steps[z].from));
      ys.push_back(y);
      xs.push_back(frame.x.Clamped(steps[z].to));
      ys.push_back(y);
    }
    const EnumText grade = TextOf(certainty);
    svg.Open("g", {{"class", std::string("zone-steps ") + grade.name}});
    DrawPolyline(svg, xs, ys, StepStyle(sure, certainty));
    const double left = frame.x.Clamped(steps[i].from);
    const double right = frame.x.Clamped(steps[end - 1].to);
    const double width = TextWidth(grade.log, kLabelFont);
    if (labels && certainty != ZoneCertainty::kHigh && width + 4 <= right - left) {
      // Just above the steps that the text spans, in the row's middle.
      const double middle = (left + right) / 2;
      // y grows downwards, so the search starts at the bottom and the minimum is the highest step
      // under the text.
      double top = frame.box.Bottom();
      for (std::size_t z = i; z < end; ++z) {
        if (frame.x.Clamped(steps[z].to) < middle - width / 2 ||
            frame.x.Clamped(steps[z].from) > middle + width / 2) {
          continue;
        }
        top = std::min(top, frame.y.Clamped(steps[z].value));
      }
      svg.Text("text", {{"x", SvgNumber(middle)},
                        {"y", SvgNumber(std::max(top - 5, frame.box.y + kLabelFont))},
                        {"font-size", SvgNumber(kLabelFont)},
                        {"text-anchor", "middle"}, {"fill", sure.colour}},
               grade.log);
    }
    svg.Close();
    i = end;
  }
}

std::vector<LegendItem> DoubtLegend(const std::vector<ProfileZone>& zones,
                                    const LineStyle& sure, const std::string& what) {
  std::vector<LegendItem> items;
  for (const ZoneCertainty certainty : kInDoubt) {
    // A grading that no zone holds gets no entry, so a wholly sure profile gives an empty list.
    bool held = false;
    for (const ProfileZone& z : zones) held = held || z.certainty == certainty;
    if (!held) continue;
    items.push_back({LegendItem::Kind::kLine, {}, StepStyle(sure, certainty),
                     what + " (" + TextOf(certainty).log + ")"});
  }
  return items;
}

}  // namespace qv::plot
