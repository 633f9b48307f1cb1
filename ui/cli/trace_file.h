// The trace of a run: every read with its offset and how long it took, plus
// what the drive said about itself, so that a run can be repeated exactly.
//
// The format is UTF-8 text, one item per line (LF or CR LF):
//   quenvarix-trace 1
//   frequency HZ                  counter ticks per second
//   capacity SECTORS | capacity fail
//   description TEXT              optional: the drive list's text
//   rotation rpm RPM SOURCE | rotation not-reported SOURCE |
//   rotation non-rotating SOURCE | rotation none
//                                 optional: what the drive reported of its
//                                 own rotation (drive/reported_rotation.h);
//                                 SOURCE is one of the sources named in
//                                 drive/rotation_requests.h, RPM 1025..65534.
//                                 Older traces lack the line: no answer.
//   read OFFSET TICKS | read OFFSET fail
// one read line per read in the order the run made them. TICKS is how far
// the counter moved from the end of the previous read to the end of this one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "drive/reported_rotation.h"

namespace qv::cli {

struct TraceRead {
  std::int64_t offset = 0;
  std::int64_t ticks = 0;
  bool failed = false;
};

struct Trace {
  std::int64_t frequency = 0;
  bool capacityKnown = false;
  std::uint64_t capacity = 0;
  bool hasDescription = false;
  std::string description;
  ReportedRotation rotation;
  std::vector<TraceRead> reads;
};

// Parses a whole trace. On malformed input returns false with a message
// naming the line.
bool ParseTrace(const std::string& text, Trace* trace, std::string* error);

// Writes the trace in the format above.
bool WriteTrace(std::FILE* out, const Trace& trace);

}  // namespace qv::cli
