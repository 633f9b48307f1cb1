// The trace of a run: every read with its offset and how long it took, plus
// what the drive said about itself, so that a run can be repeated exactly.
//
// The format is UTF-8 text, one item per line (LF or CR LF):
//   quenvarix-trace 1
//   frequency HZ                  counter ticks per second
//   capacity SECTORS | capacity fail
//   block BYTES                   optional: the logical block length, when
//                                 it is not 512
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
//
// Parsing is strict: numbers are plain decimal digits, one space separates
// the parts of a line, every header item comes once and before the first
// read, no line is empty and no byte is NUL. Every figure is checked where it
// enters against the limits below, within which no arithmetic of a replayed
// run can overflow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drive/reported_rotation.h"

namespace qv {

// The largest trace file read, and the most reads it may hold: room for
// every read of a whole run (63 probes of 4096 reads and 1000 random reads),
// which is also all that a run can consume.
inline constexpr std::size_t kMaxTraceBytes = 16u << 20;
inline constexpr std::size_t kMaxTraceReads = 300000;
// Counter frequencies from 1 kHz to 10 GHz.
inline constexpr std::int64_t kMinTraceFrequency = 1000;
inline constexpr std::int64_t kMaxTraceFrequency = 10000000000;
// Capacities from 1 to 2^48 sectors; offsets from 0 to 2^62 bytes.
inline constexpr std::uint64_t kMaxTraceCapacity = std::uint64_t{1} << 48;
inline constexpr std::int64_t kMaxTraceOffset = std::int64_t{1} << 62;
// A read takes at most 600 s: 6e12 ticks at the highest frequency, so a
// whole run's sum stays below 2^61.
inline constexpr std::int64_t kMaxReadSeconds = 600;
// The description is one drive-list text (kDescriptionBytes - 1).
inline constexpr std::size_t kMaxTraceDescriptionBytes = 999;

struct TraceRead {
  std::int64_t offset = 0;
  std::int64_t ticks = 0;
  bool failed = false;
};

struct Trace {
  std::int64_t frequency = 0;
  bool capacityKnown = false;
  std::uint64_t capacity = 0;
  std::uint32_t blockBytes = 512;
  bool hasDescription = false;
  std::string description;
  ReportedRotation rotation;
  std::vector<TraceRead> reads;
};

// Parses a whole trace. On malformed input returns false with a message
// naming the line and what is wrong in it.
bool ParseTrace(const std::string& text, Trace* trace, std::string* error);

// The trace in the format above.
std::string TraceText(const Trace& trace);

}  // namespace qv
