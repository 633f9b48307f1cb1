// The graded result report at the end of a run, from the run's measurements.
#pragma once

#include <cstdint>
#include <string>

#include "estimate/clock_check.h"
#include "estimate/zone_sweep.h"

namespace qv {

struct EstimationContext;

// What the measurement phase of one run leaves for its report.
struct RunMeasurements {
  int drive = -1;
  std::string description;
  ClockRecord clocks;
  std::int32_t outerRate = 0;  // whole MB/s
  std::int32_t innerRate = 0;
  double accessWhole = -1;       // seconds
  double accessFirstTenth = -1;  // seconds
  ZoneSummary outer;
  ZoneSummary inner;
  std::int32_t outerSpeed = 0;  // rpm, 0 for a failed zone
  std::int32_t innerSpeed = 0;
};

// The combined speed of both zones and the figures that grade it.
struct SpeedVerdict {
  std::string text;       // "7201 rpm", "7210 rpm (内周のみ)", "失敗", ...
  double variation = 0;   // V
  double acceptance = 0;  // A
  const char* label = "";  // "", " あやしい" or "だめっぽい"
};
SpeedVerdict JudgeSpeed(std::int32_t outerSpeed, std::int32_t innerSpeed,
                        const ZoneSummary& outer, const ZoneSummary& inner);

// The grade label for a variation V and a mean acceptance A.
const char* GradeLabel(double variation, double acceptance);

// Applies the counter's correction factor c (reference time over counter
// time) to the twelve values it affects; speeds end as whole rpm.
void ApplyClockCorrection(double c, RunMeasurements& m);

// What the report concluded, for front ends that show more than the text.
struct ReportFacts {
  bool corrected = false;
  SpeedVerdict verdict;
  std::string remarks;
};

// Writes the report (header to closing rule) through the context's log, and
// applies the clock correction to `m` on the way when the clocks disagree.
ReportFacts WriteResultReport(EstimationContext& context, RunMeasurements& m);

}  // namespace qv
