// The rotation speed of one zone of the disk, from the rotation probe run at
// up to 30 consecutive strides chosen from the zone's transfer rate.
#pragma once

#include <cstdint>
#include <vector>

#include "drive/drive_facts.h"
#include "probe/period_analysis.h"

namespace qv {

struct EstimationContext;

struct ZoneSummary {
  double typicalBurst = 0;      // MB/s, 0.1 resolution
  double extremeBurst = 0;      // outer: largest, inner: smallest
  double typicalSustained = 0;  // MB/s, 0.1 resolution
  double extremeSustained = 0;
  double typicalRatio = 0;  // percent
  double extremeRatio = 0;  // percent
  std::int32_t trials = 0;
  std::int32_t successes = 0;
  double meanAcc = 0;
  double rpmVariation = 0;
};

// The stride range [lo, hi) for a zone rate in whole MB/s: at most 30 and at
// least one stride wide.
struct StrideRange {
  int lo;
  int hi;
};
StrideRange StrideRangeFor(std::int32_t zoneRate);

// What one stride of a sweep gave: the probe's speed and its five outputs.
struct StrideResult {
  int step = 0;
  double rpm = -1;
  double acc = -1;
  double avgBurst = -1;  // bytes per second
  double avgSustained = -1;
  double maxBurst = -1;
  double maxSustained = -1;
  ProbePeriod period;  // the period analysis of the same reads
};
// The read times of the one probe of a sweep that stands for the zone.
struct ProbeRhythm {
  int strideIndex = -1;  // into ZoneStrides::stride; -1: no probe read
  std::vector<double> readMs;  // every read the probe made, milliseconds
};
struct ZoneStrides {
  int count = 0;
  StrideResult stride[30];
  ProbeRhythm rhythm;
};

// Sweeps one zone and returns its speed in whole rpm, 0 on failure; writes one
// progress line per stride and the summary through AppendLogNotify. Each
// stride's results go to *strides as well when it is not null.
std::int32_t SweepZone(EstimationContext& context, const DriveFacts& drive,
                       std::int32_t zoneRate, bool outerZone,
                       ZoneSummary& summary, ZoneStrides* strides = nullptr);

}  // namespace qv
