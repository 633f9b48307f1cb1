// Records the trace of one run of the command line.
#pragma once

#include <string>

#include "estimate/estimation_context.h"
#include "ui/cli/recording_platform.h"
#include "ui/drive_source/trace_file.h"

namespace qv::cli {

// Room for every read of a whole run without growing while reads are timed.
inline constexpr std::size_t kTraceReads = kMaxTraceReads;

class RunTrace {
 public:
  RunTrace(Platform& measured, std::size_t expectedReads)
      : recorder_(measured, expectedReads) {}

  RecordingPlatform& recorder() { return recorder_; }

  // Notes what the drive says about itself before the run: the counter's
  // frequency, its capacity, its description in the drive list, its device
  // path (empty for none) and its own report of its rotation rate.
  void Begin(int drive, const EstimationContext& context,
             const std::string& devicePath);

  // The header and every read recorded since, as the trace file's text.
  std::string Text() const;

 private:
  RecordingPlatform recorder_;
  Trace header_;
};

}  // namespace qv::cli
