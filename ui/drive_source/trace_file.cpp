/*
 * Turns the text of a trace into a Trace and a Trace back into text. ParseTrace cuts the text into
 * lines and feeds them in order to one TraceParser, whose first line fixes the version and with it
 * the items allowed later; End then makes the checks that need the whole header. The first failure
 * writes the error with its line number and ends the parse. TraceText writes what the parser
 * accepts, leaving out optional lines whose absence reads back as the same meaning. Counter
 * readings are differences in the text but absolute values in memory, so both directions keep a
 * running value.
 */
#include "ui/drive_source/trace_file.h"

#include <cinttypes>
#include <cstdio>
#include <string_view>

#include "drive/rotation_requests.h"
#include "platform/display_text.h"
#include "platform/number_range.h"

namespace qv {

namespace {

// A piece of the file quoted in an error line: short, and safe to show.
std::string Quoted(std::string_view text) {
  // The limit is counted in bytes of the file, before DisplayText changes them: a text of 41 bytes
  // shows its first 40 and then the dots.
  constexpr std::size_t kShown = 40;
  return "'" + DisplayText(text.substr(0, kShown)) +
         (text.size() > kShown ? "...'" : "'");
}

// Splits "key rest" at the first space.
void SplitKey(std::string_view line, std::string_view* key,
              std::string_view* rest) {
  // Without a space the whole line is the key and the rest is empty. `line` is a copy of the view,
  // so a caller may pass the same variable as input and as `rest`, as SystemTimeReading does.
  const std::size_t space = line.find(' ');
  *key = line.substr(0, space);
  *rest = space == std::string_view::npos ? std::string_view()
                                          : line.substr(space + 1);
}

using RotationKind = ReportedRotation::Kind;

bool IsKnownSource(std::string_view source) {
  return source == kSourceVpdPage || source == kSourceAtaIdentify ||
         source == kSourceSeekPenalty;
}

// The text after "rotation ".
bool ParseRotation(std::string_view text, ReportedRotation* rotation) {
  // For "rpm 7200 SOURCE" the first split leaves "7200 SOURCE" and the second parts rate and
  // source. The result is built in `parsed`, so a refused line leaves *rotation as it was.
  std::string_view kind, rest;
  SplitKey(text, &kind, &rest);
  ReportedRotation parsed;
  if (kind == "none") {
    if (!rest.empty()) return false;
    *rotation = parsed;
    return true;
  }
  if (kind == "rpm") {
    std::string_view rpm, source;
    SplitKey(rest, &rpm, &source);
    std::uint64_t value = 0;
    // The bounds are 1025 and 65534, so the value also fits the 16-bit code that a replay makes of
    // it.
    if (!ParseDecimal(rpm, &value) || value < 0x0401 || value > 0xFFFE) {
      return false;
    }
    parsed.kind = RotationKind::kRate;
    parsed.rpm = static_cast<int>(value);
    parsed.source = std::string(source);
  } else if (kind == "not-reported") {
    parsed.kind = RotationKind::kNotReported;
    parsed.source = std::string(rest);
  } else if (kind == "non-rotating") {
    parsed.kind = RotationKind::kNonRotating;
    parsed.source = std::string(rest);
  } else {
    return false;
  }
  // The seek penalty never gives a rate.
  if (!IsKnownSource(parsed.source) ||
      (parsed.kind == RotationKind::kRate &&
       parsed.source == kSourceSeekPenalty)) {
    return false;
  }
  *rotation = parsed;
  return true;
}

// The counterpart of ParseRotation: the words and their order must stay the same in both.
std::string RotationLine(const ReportedRotation& rotation) {
  switch (rotation.kind) {
    case RotationKind::kNotReported:
      return "rotation not-reported " + rotation.source + "\n";
    case RotationKind::kNonRotating:
      return "rotation non-rotating " + rotation.source + "\n";
    case RotationKind::kRate:
      return "rotation rpm " + std::to_string(rotation.rpm) + " " +
             rotation.source + "\n";
    case RotationKind::kNoAnswer:
      break;
  }
  return "rotation none\n";
}

// A text as one line of the file: line breaks inside it become spaces.
std::string OneLine(std::string text) {
  // A line break left in the text would begin a new item when the trace is read back. Replacing
  // byte for byte keeps the length, so a text within its limit stays within it; CR LF becomes two
  // spaces.
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// Holds the state of one parse. Line takes the lines in order, numbered from 1, until one returns
// false; after the last one, End is called once. The trace and the error string belong to the
// caller and must outlive the parser.
class TraceParser {
 public:
  TraceParser(Trace* trace, std::string* error) : trace_(trace), error_(error) {}

  bool Line(int number, std::string_view line) {
    number_ = number;
    if (line.find('\0') != std::string_view::npos) return Fail("a NUL byte");
    // The version has to be known first, as it decides which keys are steps and how a read line is
    // laid out.
    if (number == 1) {
      if (line == "quenvarix-trace 1") {
        trace_->version = 1;
      } else if (line == "quenvarix-trace 2") {
        trace_->version = 2;
      } else if (line == "quenvarix-trace 3") {
        trace_->version = 3;
      } else {
        return Fail("not a trace (expected 'quenvarix-trace 3', '2' or '1')");
      }
      return true;
    }
    if (line.empty()) return Fail("empty line");
    std::string_view key, rest;
    SplitKey(line, &key, &rest);
    // In a version 1 trace the clock keys are not steps, so they fall through to the unknown item
    // at the end.
    const bool v2 = trace_->version >= 2;
    const bool step = key == "read" ||
                      (v2 && (key == "counter" || key == "tick" ||
                              key == "mmtime" || key == "systime"));
    if (step) {
      // OlderRead derives its longest read time from the frequency, so that must be there before
      // the first step.
      if (!sawFrequency_) {
        return Fail(std::string(key) + " before the frequency line");
      }
      // Both lists are empty only at the first step, whichever kind it is and whichever version
      // the trace has.
      if (trace_->reads.empty() && trace_->steps.empty()) {
        trace_->firstStepLine = number;
      }
      if (key == "read") return v2 ? Read(rest) : OlderRead(rest);
      return ClockReading(key, rest);
    }
    // Apart from keeping the header together, this makes the steps one unbroken block of lines, on
    // which a replay relies when it computes a step's line from firstStepLine.
    if ((!trace_->reads.empty() || !trace_->steps.empty()) &&
        (key == "frequency" || key == "capacity" || key == "block" ||
         key == "physical-block" || key == "description" || key == "device" ||
         key == "rotation")) {
      return Fail(std::string(key) + " after the first read or reading");
    }
    // Once runs first, so a repeated item is refused before its value can replace the earlier one.
    if (key == "frequency") return Once(&sawFrequency_, key) && Frequency(rest);
    if (key == "capacity") return Once(&sawCapacity_, key) && Capacity(rest);
    if (key == "block") return Once(&sawBlock_, key) && Block(rest);
    if (key == "physical-block") {
      return Once(&sawPhysicalBlock_, key) && PhysicalBlock(rest);
    }
    if (key == "description") {
      // The trace's own flag serves as the mark here, so a description line with empty text still
      // counts as present.
      return Once(&trace_->hasDescription, key) && Description(rest);
    }
    if (key == "device") return Once(&sawDevice_, key) && DevicePath(rest);
    if (key == "rotation") {
      return Once(&sawRotation_, key) &&
             (ParseRotation(rest, &trace_->rotation) ||
              Fail("bad rotation " + Quoted(rest)));
    }
    return Fail("unknown item " + Quoted(key));
  }

  bool End(int lines) {
    // An item that is missing has no line to point at, so the message names the last line of the
    // file.
    number_ = lines;
    if (lines == 0) return Fail("empty file");
    if (!sawFrequency_) return Fail("no frequency line");
    if (!sawCapacity_) return Fail("no capacity line");
    // Capacity counts 512-byte sectors; a drive needs at least one whole
    // block, or its last block address wraps below zero.
    if (trace_->capacityKnown && trace_->capacity * 512 < trace_->blockBytes) {
      number_ = capacityLine_;
      return Fail("capacity of " + std::to_string(trace_->capacity) +
                  " sectors is smaller than one block of " +
                  std::to_string(trace_->blockBytes) + " bytes");
    }
    // Zero means that no such line came. Both lengths are powers of two, so one that is not
    // smaller is also a whole multiple of the logical block.
    if (trace_->physicalBlockBytes != 0 &&
        trace_->physicalBlockBytes < trace_->blockBytes) {
      number_ = physicalBlockLine_;
      return Fail("physical block of " +
                  std::to_string(trace_->physicalBlockBytes) +
                  " bytes is smaller than the logical block of " +
                  std::to_string(trace_->blockBytes));
    }
    return true;
  }

  // Returns false in every case, so that callers can report and leave in one statement.
  bool Fail(const std::string& why) {
    *error_ = "line " + std::to_string(number_) + ": " + why;
    return false;
  }

 private:
  bool Once(bool* seen, std::string_view key) {
    if (*seen) return Fail("a second " + std::string(key) + " line");
    *seen = true;
    return true;
  }

  // A plain decimal number in [lo, hi], or an error naming `field`.
  bool Number(std::string_view text, const char* field, std::uint64_t lo,
              std::uint64_t hi, std::uint64_t* value) {
    // The value may already be stored when the range check fails, so callers must not use it after
    // a false result.
    if (!ParseDecimal(text, value)) {
      return Fail(std::string("bad ") + field + " " + Quoted(text) +
                  " (expected decimal digits only)");
    }
    const std::string problem = RangeProblem(field, *value, lo, hi);
    return problem.empty() || Fail(problem);
  }

  bool Frequency(std::string_view text) {
    std::uint64_t value = 0;
    if (!Number(text, "frequency", kMinTraceFrequency, kMaxTraceFrequency, &value)) {
      return false;
    }
    trace_->frequency = static_cast<std::int64_t>(value);
    return true;
  }

  bool Capacity(std::string_view text) {
    // Kept for End, which may find the capacity too small only after later lines were read.
    capacityLine_ = number_;
    if (text == "fail") {
      trace_->capacityKnown = false;
      return true;
    }
    trace_->capacityKnown = true;
    return Number(text, "capacity", 1, kMaxTraceCapacity, &trace_->capacity);
  }

  // A power of two from 512 to 64 KiB: the logical block lengths disks have.
  bool Block(std::string_view text) {
    std::uint64_t value = 0;
    if (!Number(text, "block length", 512, 65536, &value)) return false;
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, but 1536 & 1535 is
    // 1024. Zero would pass as well, and the lower bound of 512 rules it out.
    if ((value & (value - 1)) != 0) {
      return Fail("bad block length " + Quoted(text) + " (not a power of two)");
    }
    trace_->blockBytes = static_cast<std::uint32_t>(value);
    return true;
  }

  // A power of two from 512 bytes to 1 MiB, checked against the logical
  // block at the end.
  bool PhysicalBlock(std::string_view text) {
    physicalBlockLine_ = number_;
    std::uint64_t value = 0;
    if (!Number(text, "physical block length", 512, 1 << 20, &value)) {
      return false;
    }
    if ((value & (value - 1)) != 0) {
      return Fail("bad physical block length " + Quoted(text) +
                  " (not a power of two)");
    }
    trace_->physicalBlockBytes = static_cast<std::uint32_t>(value);
    return true;
  }

  bool Description(std::string_view text) {
    if (text.size() > kMaxTraceDescriptionBytes) {
      return Fail("description longer than " +
                  std::to_string(kMaxTraceDescriptionBytes) + " bytes");
    }
    trace_->description = std::string(text);
    return true;
  }

  bool OlderRead(std::string_view rest) {
    // The list grows by one per call, so testing for equality is enough to stop it at the limit.
    if (trace_->reads.size() == kMaxTraceReads) return TooManyReads();
    std::string_view offset, ticks;
    SplitKey(rest, &offset, &ticks);
    TraceRead read;
    std::uint64_t value = 0;
    if (!Number(offset, "read offset", 0, kMaxTraceOffset, &value)) return false;
    read.offset = static_cast<std::int64_t>(value);
    if (ticks == "fail") {
      read.failed = true;
    } else {
      // The limit follows the trace's frequency: 600000 ticks at 1 kHz and 6e12 at 10 GHz, which
      // is far from overflowing 64 bits.
      const std::uint64_t longest =
          static_cast<std::uint64_t>(kMaxReadSeconds * trace_->frequency);
      if (!Number(ticks, "read time", 0, longest, &value)) return false;
      read.ticks = static_cast<std::int64_t>(value);
    }
    trace_->reads.push_back(read);
    return true;
  }

  bool TooManyReads() {
    return Fail("more reads than a run makes (" +
                std::to_string(kMaxTraceReads) + ")");
  }

  bool DevicePath(std::string_view text) {
    if (text.empty() || text.size() > kMaxTraceDevicePathBytes) {
      return Fail("device path empty or longer than " +
                  std::to_string(kMaxTraceDevicePathBytes) + " bytes");
    }
    trace_->devicePath = std::string(text);
    return true;
  }

  bool Read(std::string_view rest) {
    // Counted apart from steps.size(), since clock readings share that list with the reads.
    if (reads_ == kMaxTraceReads) return TooManyReads();
    std::string_view offset, outcome;
    SplitKey(rest, &offset, &outcome);
    std::uint64_t value = 0;
    if (!Number(offset, "read offset", 0, kMaxTraceOffset, &value)) return false;
    // Nothing after the offset means that the read succeeded; "fail" is the one other outcome
    // accepted.
    if (!outcome.empty() && outcome != "fail") {
      return Fail("bad read outcome " + Quoted(outcome) + " (expected 'fail')");
    }
    ++reads_;
    trace_->steps.push_back({outcome.empty() ? TraceStep::Kind::kRead
                                             : TraceStep::Kind::kFailedRead,
                             static_cast<std::int64_t>(value)});
    return true;
  }

  bool ClockReading(std::string_view key, std::string_view rest) {
    using Kind = TraceStep::Kind;
    // Each read step also raised reads_, so the difference is the number of clock readings: 10
    // steps with 4 reads leave 6.
    if (trace_->steps.size() - reads_ == kMaxTraceClockReadings) {
      return Fail("more clock readings than a run makes (" +
                  std::to_string(kMaxTraceClockReadings) + ")");
    }
    std::uint64_t value = 0;
    if (key == "counter") {
      // The sum of the steps is the reading: it stays within the limit.
      if (!Number(rest, "counter step", 0,
                  static_cast<std::uint64_t>(kMaxTraceCounter - counter_),
                  &value)) {
        return false;
      }
      counter_ += static_cast<std::int64_t>(value);
      trace_->steps.push_back({Kind::kCounter, counter_});
      return true;
    }
    if (key == "systime") return SystemTimeReading(rest);
    // These readings are absolute, not differences, so they may also fall, as a 32-bit counter
    // does when it wraps. The bound lets a replay narrow them to 32 bits without loss.
    if (!Number(rest, key == "tick" ? "tick count" : "multimedia time", 0,
                UINT32_MAX, &value)) {
      return false;
    }
    trace_->steps.push_back(
        {key == "tick" ? Kind::kTickCount : Kind::kMultimediaTime,
         static_cast<std::int64_t>(value)});
    return true;
  }

  // Eight fields, each within the calendar's range.
  bool SystemTimeReading(std::string_view rest) {
    // The rows stand in the order of the fields on the line, which TraceText must write alike. The
    // member pointer says where the checked value goes.
    static constexpr struct {
      const char* name;
      std::uint16_t lo, hi;
      std::uint16_t SystemTime::*field;
    } kFields[] = {
        {"systime year", 1601, 30827, &SystemTime::year},
        {"systime month", 1, 12, &SystemTime::month},
        {"systime weekday", 0, 6, &SystemTime::dayOfWeek},
        {"systime day", 1, 31, &SystemTime::day},
        {"systime hour", 0, 23, &SystemTime::hour},
        {"systime minute", 0, 59, &SystemTime::minute},
        {"systime second", 0, 59, &SystemTime::second},
        {"systime milliseconds", 0, 999, &SystemTime::milliseconds},
    };
    SystemTime time;
    std::string_view left = rest;
    // Each turn takes one field off the front of `left`, so a ninth field is what remains after
    // the loop.
    for (const auto& field : kFields) {
      std::string_view part;
      SplitKey(left, &part, &left);
      std::uint64_t value = 0;
      if (!Number(part, field.name, field.lo, field.hi, &value)) return false;
      time.*field.field = static_cast<std::uint16_t>(value);
    }
    if (!left.empty()) {
      return Fail("bad systime " + Quoted(rest) + " (expected eight fields)");
    }
    // The step is added first because the list's size is then the index that the new time is about
    // to get; the other way round it would point one too far.
    trace_->steps.push_back({TraceStep::Kind::kSystemTime,
                             static_cast<std::int64_t>(trace_->systemTimes.size())});
    trace_->systemTimes.push_back(time);
    return true;
  }

  Trace* trace_;
  std::string* error_;
  int number_ = 0;
  // The lines of these two items, so that End can point its message at them instead of at the last
  // line.
  int capacityLine_ = 0;
  int physicalBlockLine_ = 0;
  bool sawFrequency_ = false;
  bool sawCapacity_ = false;
  bool sawRotation_ = false;
  bool sawBlock_ = false;
  bool sawPhysicalBlock_ = false;
  bool sawDevice_ = false;
  std::size_t reads_ = 0;      // the read steps so far
  std::int64_t counter_ = 0;   // the last counter reading
};

}  // namespace

bool ParseTrace(const std::string& text, Trace* trace, std::string* error) {
  *trace = Trace();
  TraceParser parser(trace, error);
  std::string_view rest(text);
  int number = 0;
  // A line break at the very end leaves nothing to read and so makes no extra line, but two in a
  // row give an empty line, which the parser refuses. A last line without a break is accepted.
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // Without the test for npos, adding 1 would wrap to 0 and the last line would be read again
    // without end.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    ++number;
    // One CR is dropped, which accepts CR LF files; a second one stays part of the line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!parser.Line(number, line)) return false;
  }
  return parser.End(number);
}

std::string TraceText(const Trace& trace) {
  std::string text;
  text.reserve(64 + trace.description.size() + trace.steps.size() * 24);
  // Holds the longest line made of numbers: a wall clock reading with eight 16-bit fields takes
  // under 60 bytes. Texts of free length are appended directly, since snprintf would cut them
  // short.
  char line[96];
  std::snprintf(line, sizeof line,
                "quenvarix-trace %d\nfrequency %" PRId64 "\n", kTraceVersion,
                trace.frequency);
  text += line;
  if (trace.capacityKnown) {
    std::snprintf(line, sizeof line, "capacity %" PRIu64 "\n", trace.capacity);
    text += line;
  } else {
    // The line is written even without a capacity, because the parser insists on one.
    text += "capacity fail\n";
  }
  if (trace.blockBytes != 512) {
    std::snprintf(line, sizeof line, "block %u\n", trace.blockBytes);
    text += line;
  }
  // When the line is left out the length reads back as 0, which means the logical block, so
  // nothing is lost.
  if (trace.physicalBlockBytes != 0 &&
      trace.physicalBlockBytes != trace.blockBytes) {
    std::snprintf(line, sizeof line, "physical-block %u\n",
                  trace.physicalBlockBytes);
    text += line;
  }
  if (trace.hasDescription) {
    text += "description " + OneLine(trace.description) + "\n";
  }
  if (!trace.devicePath.empty()) text += "device " + OneLine(trace.devicePath) + "\n";
  text += RotationLine(trace.rotation);
  std::int64_t counter = 0;
  for (const TraceStep& step : trace.steps) {
    switch (step.kind) {
      case TraceStep::Kind::kRead:
        std::snprintf(line, sizeof line, "read %" PRId64 "\n", step.value);
        break;
      case TraceStep::Kind::kFailedRead:
        std::snprintf(line, sizeof line, "read %" PRId64 " fail\n", step.value);
        break;
      case TraceStep::Kind::kCounter:
        // Reverses the sum made in ClockReading: readings of 1000 and 1050 are written as 1000 and
        // 50. The readings must not fall, as the parser takes no minus sign.
        std::snprintf(line, sizeof line, "counter %" PRId64 "\n",
                      step.value - counter);
        counter = step.value;
        break;
      case TraceStep::Kind::kTickCount:
        std::snprintf(line, sizeof line, "tick %" PRId64 "\n", step.value);
        break;
      case TraceStep::Kind::kMultimediaTime:
        std::snprintf(line, sizeof line, "mmtime %" PRId64 "\n", step.value);
        break;
      case TraceStep::Kind::kSystemTime: {
        // The step must hold a valid index into systemTimes, as the access is not checked.
        const SystemTime& t =
            trace.systemTimes[static_cast<std::size_t>(step.value)];
        std::snprintf(line, sizeof line, "systime %u %u %u %u %u %u %u %u\n",
                      t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute,
                      t.second, t.milliseconds);
        break;
      }
    }
    text += line;
  }
  return text;
}

}  // namespace qv
