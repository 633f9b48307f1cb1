/*
 * Reads and writes a trace as lines of a key and its values. ParseTrace() checks the first line,
 * then splits each later one at its first space and hands the rest to the parser for that key; the
 * first bad line ends the parse. Frequency and capacity must occur, while the other items may be
 * absent. WriteTrace() produces the same lines, with the reads last and in their stored order.
 */
#include "ui/cli/trace_file.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <sstream>

#include "drive/rotation_requests.h"

namespace qv::cli {

namespace {

// Accepts a whole decimal number: "12x" fails because the conversion stops before the end, and a
// number beyond 64 bits fails through errno, which must be cleared first as strtoll does not reset
// it. Negative values pass, so callers check the range.
bool ParseSigned(const std::string& text, std::int64_t* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  *value = v;
  return true;
}

bool ParseUnsigned(const std::string& text, std::uint64_t* value) {
  // The first character must be a digit because strtoull accepts a minus sign and wraps the value:
  // "-1" would become 18446744073709551615.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  *value = v;
  return true;
}

// Splits "key rest" at the first space.
void SplitKey(const std::string& line, std::string* key, std::string* rest) {
  // Without a space the whole line is the key and the rest is empty, as substr() takes a length of
  // npos to mean up to the end.
  const std::size_t space = line.find(' ');
  *key = line.substr(0, space);
  *rest = space == std::string::npos ? "" : line.substr(space + 1);
}

using RotationKind = ReportedRotation::Kind;

bool IsKnownSource(const std::string& source) {
  return source == kSourceVpdPage || source == kSourceAtaIdentify ||
         source == kSourceSeekPenalty;
}

// The text after "rotation ".
bool ParseRotation(const std::string& text, ReportedRotation* rotation) {
  // Builds the result in `parsed` and copies it out on success, so a rejected line leaves
  // *rotation as it was.
  std::string kind, rest;
  SplitKey(text, &kind, &rest);
  ReportedRotation parsed;
  if (kind == "none") {
    // "none" takes no source and yields the default value, the same as a new Trace has when the
    // line is absent.
    if (!rest.empty()) return false;
    *rotation = parsed;
    return true;
  }
  if (kind == "rpm") {
    // A second split separates rate and source: "rpm 7200 X" arrives here as "7200 X" and gives
    // 7200 and X. The bounds are 1025 and 65534, both allowed.
    std::string rpm;
    SplitKey(rest, &rpm, &parsed.source);
    std::uint64_t value = 0;
    if (!ParseUnsigned(rpm, &value) || value < 0x0401 || value > 0xFFFE) {
      return false;
    }
    parsed.kind = RotationKind::kRate;
    parsed.rpm = static_cast<int>(value);
  } else if (kind == "not-reported") {
    parsed.kind = RotationKind::kNotReported;
    parsed.source = rest;
  } else if (kind == "non-rotating") {
    parsed.kind = RotationKind::kNonRotating;
    parsed.source = rest;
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

void WriteRotation(std::FILE* out, const ReportedRotation& rotation) {
  switch (rotation.kind) {
    case RotationKind::kNoAnswer:
      std::fprintf(out, "rotation none\n");
      break;
    case RotationKind::kNotReported:
      std::fprintf(out, "rotation not-reported %s\n", rotation.source.c_str());
      break;
    case RotationKind::kNonRotating:
      std::fprintf(out, "rotation non-rotating %s\n", rotation.source.c_str());
      break;
    case RotationKind::kRate:
      std::fprintf(out, "rotation rpm %d %s\n", rotation.rpm,
                   rotation.source.c_str());
      break;
  }
}

}  // namespace

// Fills *trace as it goes, so after a failure it may hold part of the input. It should start out
// fresh: reads are appended, and optional items that do not occur keep their earlier values. A
// repeated frequency, capacity, description or rotation line replaces the one before.
bool ParseTrace(const std::string& text, Trace* trace, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  bool sawFrequency = false;
  bool sawCapacity = false;
  const auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    // getline() removes the line feed alone, so a CR LF file would otherwise leave a carriage
    // return in the last value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number == 1) {
      if (line != "quenvarix-trace 1") {
        return fail("not a trace (expected 'quenvarix-trace 1')");
      }
      continue;
    }
    std::string key, rest;
    SplitKey(line, &key, &rest);
    if (key == "frequency") {
      if (!ParseSigned(rest, &trace->frequency) || trace->frequency <= 0) {
        return fail("bad frequency '" + rest + "'");
      }
      sawFrequency = true;
    } else if (key == "capacity") {
      // An unknown capacity has to be stated as "fail"; a capacity of 0 is rejected.
      if (rest == "fail") {
        trace->capacityKnown = false;
      } else if (ParseUnsigned(rest, &trace->capacity) && trace->capacity > 0) {
        trace->capacityKnown = true;
      } else {
        return fail("bad capacity '" + rest + "'");
      }
      sawCapacity = true;
    } else if (key == "description") {
      trace->hasDescription = true;
      trace->description = rest;
    } else if (key == "rotation") {
      if (!ParseRotation(rest, &trace->rotation)) {
        return fail("bad rotation '" + rest + "'");
      }
    } else if (key == "read") {
      std::string offset, ticks;
      SplitKey(rest, &offset, &ticks);
      TraceRead read;
      if (!ParseSigned(offset, &read.offset) || read.offset < 0) {
        return fail("bad read offset '" + offset + "'");
      }
      // A failed read has no time: its ticks stay 0 and `failed` tells it from a read that took 0
      // ticks.
      if (ticks == "fail") {
        read.failed = true;
      } else if (!ParseSigned(ticks, &read.ticks) || read.ticks < 0) {
        return fail("bad read time '" + ticks + "'");
      }
      // Appending keeps file order, which is the order of the run.
      trace->reads.push_back(read);
    } else if (!line.empty()) {
      // Blank lines after the first are skipped but still counted, so the line numbers in messages
      // match the file.
      return fail("unknown item '" + key + "'");
    }
  }
  if (number == 0) return fail("empty file");
  if (!sawFrequency) return fail("no frequency line");
  if (!sawCapacity) return fail("no capacity line");
  return true;
}

bool WriteTrace(std::FILE* out, const Trace& trace) {
  std::fprintf(out, "quenvarix-trace 1\nfrequency %" PRId64 "\n", trace.frequency);
  if (trace.capacityKnown) {
    std::fprintf(out, "capacity %" PRIu64 "\n", trace.capacity);
  } else {
    std::fprintf(out, "capacity fail\n");
  }
  if (trace.hasDescription) {
    // The text is one line of the file: line breaks inside it become spaces.
    std::string text = trace.description;
    // A line break left in the text would make the parser take what follows it as a new item.
    for (char& c : text) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    std::fprintf(out, "description %s\n", text.c_str());
  }
  WriteRotation(out, trace.rotation);
  for (const TraceRead& read : trace.reads) {
    if (read.failed) {
      std::fprintf(out, "read %" PRId64 " fail\n", read.offset);
    } else {
      std::fprintf(out, "read %" PRId64 " %" PRId64 "\n", read.offset, read.ticks);
    }
  }
  // The results of the single prints are not checked, because the stream's error flag keeps an
  // earlier failure until here. The flush brings out errors that buffering has delayed. The stream
  // stays open for the caller.
  return std::fflush(out) == 0 && !std::ferror(out);
}

}  // namespace qv::cli
