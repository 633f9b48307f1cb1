// What a drive says of its own rotation rate, asked with read-only commands
// only. The commands are built and their answers parsed here; each platform
// carries the bytes.
#pragma once

#include <string>

namespace qv {

struct ReportedRotation {
  enum class Kind {
    kNoAnswer,     // no command got an answer (many USB bridges)
    kNotReported,  // the drive answered but gives no rate (code 0)
    kNonRotating,  // a solid-state medium (code 1, or no seek penalty)
    kRate,         // a nominal rate in rpm
  };
  Kind kind = Kind::kNoAnswer;
  int rpm = 0;         // with kRate: 0401h..FFFEh
  std::string source;  // where the answer came from, in plain words; empty
                       // with kNoAnswer
};

// Asks physical drive `drive` (Os()) for its rotation rate; opens and closes
// the drive itself. Never fails: kNoAnswer when nothing answers.
ReportedRotation QueryReportedRotation(int drive);

}  // namespace qv
