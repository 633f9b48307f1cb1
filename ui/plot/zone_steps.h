// The zones of a surface profile as flat steps, each drawn as sure as its
// zone is graded: a zone graded ほぼ確実 dashed, one graded 不確か lighter and
// dotted, so that a value in doubt never looks like a sure one.
#pragma once

#include <string>
#include <vector>

#include "estimate/surface_profile.h"
#include "ui/plot/plot_frame.h"
#include "ui/plot/plot_marks.h"

namespace qv::plot {

// One zone's step, in data units of the frame.
struct ZoneStep {
  double from = 0;
  double to = 0;
  double value = 0;
  ZoneCertainty certainty = ZoneCertainty::kHigh;
};

// The line of a step of `certainty`, from the line of a sure one.
LineStyle StepStyle(const LineStyle& sure, ZoneCertainty certainty);

// The steps in order, those of one grading in a row joined into one line.
// With `labels`, a row of zones in doubt has its grading written over it
// where the row is wide enough.
void DrawZoneSteps(SvgWriter& svg, const PlotFrame& frame,
                   const std::vector<ZoneStep>& steps, const LineStyle& sure,
                   bool labels);

// The legend's lines for the gradings below the strongest that `zones`
// hold, each named "<what> (<grading>)".
std::vector<LegendItem> DoubtLegend(const std::vector<ProfileZone>& zones,
                                    const LineStyle& sure, const std::string& what);

}  // namespace qv::plot
