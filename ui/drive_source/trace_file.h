// The trace of a run: what the drive said about itself, every read with its
// offset, and every reading of a clock, so that a run can be repeated exactly.
//
// The format is UTF-8 text, one item per line (LF or CR LF):
//   quenvarix-trace 3
//   frequency HZ                  counter ticks per second
//   capacity SECTORS | capacity fail
//   block BYTES                   optional: the logical block length, when
//                                 it is not 512
//   physical-block BYTES          optional: the physical block length the
//                                 drive reports, when it is not the logical
//                                 one (a power of two of logical blocks, up
//                                 to 1 MiB)
//   description TEXT              optional: the drive list's text
//   device PATH                   optional: the device path of the drive
//                                 ("/dev/sdb"), where it has one
//   rotation rpm RPM SOURCE | rotation not-reported SOURCE |
//   rotation non-rotating SOURCE | rotation none
//                                 optional: what the drive reported of its
//                                 own rotation (drive/reported_rotation.h);
//                                 SOURCE is one of the sources named in
//                                 drive/rotation_requests.h, RPM 1025..65534.
//                                 Older traces lack the line: no answer.
// then one line for each read and each clock reading, in the order the run
// made them:
//   read OFFSET | read OFFSET fail
//   counter TICKS                 a reading of the counter: TICKS is how far
//                                 it moved since the previous reading (the
//                                 first: the reading itself)
//   tick MS | mmtime MS           a reading of either millisecond counter
//   systime YEAR MONTH WEEKDAY DAY HOUR MINUTE SECOND MILLISECONDS
//                                 a reading of the wall clock (UTC), field
//                                 for field
// A replay gives the run exactly these readings, so it takes every decision
// the recorded run took, whatever the host did between two reads.
//
// Version 2 traces are written alike but end where a full run's report
// ends: they hold no reads that the second opinion adds after it, and their
// replay adds none.
// Version 1 traces have the same header and only read lines,
// "read OFFSET TICKS | read OFFSET fail", where TICKS is how far the counter
// moved from the end of the previous read to the end of this one; their
// replay lets every clock follow the reads.
//
// Parsing is strict: numbers are plain decimal digits, one space separates
// the parts of a line, every header item comes once and before the first
// read or reading, no line is empty and no byte is NUL. Every figure is
// checked where it enters against the limits below, within which no
// arithmetic of a replayed run can overflow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drive/reported_rotation.h"
#include "platform/platform.h"

namespace qv {

// The version that traces are written in.
inline constexpr int kTraceVersion = 3;
// The first version that holds the reads the second opinion adds after the
// report.
inline constexpr int kTraceVersionWithAddedProbes = 3;

// The largest trace file read, and the most reads it may hold: room for
// every read of a whole run (63 probes of 4096 reads and 1000 random reads,
// and the second opinion's six of up to 4096 and four of 256 after them),
// which is also all that a run can consume; a run reads a clock at most
// once per read and a few times per probe.
inline constexpr std::size_t kMaxTraceBytes = 16u << 20;
inline constexpr std::size_t kMaxTraceReads = 300000;
inline constexpr std::size_t kMaxTraceClockReadings = 2 * kMaxTraceReads;
// Counter frequencies from 1 kHz to 10 GHz.
inline constexpr std::int64_t kMinTraceFrequency = 1000;
inline constexpr std::int64_t kMaxTraceFrequency = 10000000000;
// Capacities from 1 to 2^48 sectors; offsets from 0 to 2^62 bytes.
inline constexpr std::uint64_t kMaxTraceCapacity = std::uint64_t{1} << 48;
inline constexpr std::int64_t kMaxTraceOffset = std::int64_t{1} << 62;
// A read takes at most 600 s: 6e12 ticks at the highest frequency, so a
// whole run's sum stays below 2^61.
inline constexpr std::int64_t kMaxReadSeconds = 600;
// A counter reading lies between 0 and 2^62 ticks.
inline constexpr std::int64_t kMaxTraceCounter = std::int64_t{1} << 62;
// The description is one drive-list text (kDescriptionBytes - 1); a device
// path is at most as long as Linux lets one be.
inline constexpr std::size_t kMaxTraceDescriptionBytes = 999;
inline constexpr std::size_t kMaxTraceDevicePathBytes = 4095;

// A read of a version 1 trace.
struct TraceRead {
  std::int64_t offset = 0;
  std::int64_t ticks = 0;
  bool failed = false;
};

// A read or a clock reading of the run, in the order it made them.
struct TraceStep {
  enum class Kind : std::uint8_t {
    kRead,
    kFailedRead,
    kCounter,
    kTickCount,
    kMultimediaTime,
    kSystemTime,
  };
  Kind kind = Kind::kRead;
  // The offset of a read; the reading of a counter; for the wall clock, the
  // index of its reading in Trace::systemTimes.
  std::int64_t value = 0;
};

struct Trace {
  int version = kTraceVersion;
  std::int64_t frequency = 0;
  bool capacityKnown = false;
  std::uint64_t capacity = 0;
  std::uint32_t blockBytes = 512;
  std::uint32_t physicalBlockBytes = 0;  // 0: the logical block
  bool hasDescription = false;
  std::string description;
  std::string devicePath;  // empty: none
  ReportedRotation rotation;
  std::vector<TraceRead> reads;  // version 1
  std::vector<TraceStep> steps;  // the current version
  std::vector<SystemTime> systemTimes;
  // The line of the first step, for messages that point into the file.
  int firstStepLine = 0;
};

// Parses a whole trace. On malformed input returns false with a message
// naming the line and what is wrong in it.
bool ParseTrace(const std::string& text, Trace* trace, std::string* error);

// The trace in the format above, in the current version: its header and
// steps.
std::string TraceText(const Trace& trace);

}  // namespace qv
