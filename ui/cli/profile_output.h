// What a surface profile writes: its JSON, the CSV of its rate curve, and
// the progress lines on standard error.
#pragma once

#include <cstdio>
#include <string>

#include "estimate/estimation_context.h"
#include "estimate/surface_profile.h"

namespace qv::cli {

// `devicePath`, where the drive has one, goes in as "device".
std::string ProfileJson(const ProfileRecord& record, const char* version,
                        const std::string& devicePath = {});

// One line per place of the rate curve, after a header line.
std::string ProfileCsv(const ProfileRecord& record);

// Prints the progress at most every half second of drive time and at the
// end: on a terminal one line redrawn in place, elsewhere whole lines.
// The log's text goes through Print, so that a line redrawn in place is
// taken away before the text and drawn again after it.
class ProgressPrinter {
 public:
  ProgressPrinter(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}
  void Show(const ProfileProgress& progress);
  void Print(std::FILE* log, const std::string& text);

 private:
  std::FILE* out_;
  bool terminal_;
  double shownAt_ = -1;
  bool drawn_ = false;
  std::string line_;
};

// Runs the profile on the context's drive on a worker thread: its log to
// `log` as it grows, its progress to standard error.
void RunProfileWithLiveLog(EstimationContext& context, ProfileOptions options,
                           ProfileRecord* record, std::FILE* log);

}  // namespace qv::cli
