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
//
// The same order on every platform, the most telling answers first, each
// page only when VPD page 00h lists it (some bridges hang on a page they
// lack): INQUIRY of VPD page B1h ("VPD B1h"); of the ATA Information page
// 89h, the IDENTIFY data that a translating bridge keeps ("VPD 89h");
// IDENTIFY DEVICE word 217 ("ATA IDENTIFY word 217") inside ATA
// PASS-THROUGH (16), then by the port's ATA pass-through, both with a
// bounded timeout and neither to a drive on USB (bridges there hang on it)
// unless SendAtaPassThroughToUsbBridges(true); last the seek-penalty
// property ("seek penalty"), which tells a non-rotating medium from a
// rotating one but gives no rate. The first rate or non-rotating answer
// wins; otherwise the first "not reported" answer. Platforms carry what they
// can: Windows all of them (the commands need a handle with write access,
// the property query none); Linux the SCSI commands through SG_IO and, for
// disks without SCSI, the block layer's rotational flag as the seek-penalty
// property.
ReportedRotation QueryReportedRotation(int drive);

// Whether ATA PASS-THROUGH goes to drives on USB too (the user's choice;
// off by default). Set it before worker threads start.
void SendAtaPassThroughToUsbBridges(bool send);

}  // namespace qv
