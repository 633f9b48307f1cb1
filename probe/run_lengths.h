// The analysis behind the rotation probe, apart from the reads: runs of fast
// reads closed by one slow read, their typical length, and the revolution
// period and transfer rates of the runs of about that length.
#pragma once

#include <cstdint>

namespace qv {

inline constexpr int kAnalysisReads = 4096;
inline constexpr int kFirstAnalysedRead = 100;
inline constexpr double kSlowReadMs = 0.8;

struct ReadTimes {
  double ms[kAnalysisReads];  // time of each read in milliseconds
};

struct RotationFigures {
  int typicalLength = 0;  // d; 0 when no run length stands out
  double acc = -1;
  int accepted = 0;  // k: runs that entered the period
  double avgBurst = -1;
  double avgSustained = -1;
  double maxBurst = -1;
  double maxSustained = -1;
  double rpm = -1;
};

// Fills `figures` from the read times of one probe whose reads lie
// `strideBytes` apart.
// Returns false when no typical run length exists; acc is then left at -1.
// With a typical length, acc is set, and the rates and rpm are set when at
// least one run was accepted.
bool AnalyseRuns(const ReadTimes& times, std::int64_t strideBytes,
                 RotationFigures& figures);

// The typical run length of a histogram of 1000 run-length counters, or 0.
int TypicalRunLength(const int (&histogram)[1000]);

}  // namespace qv
