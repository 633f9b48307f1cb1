// The platform that a run of the command line measures through: the real
// drives, one block device, a simulated drive or a recorded trace.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/platform.h"
#include "ui/cli/cli_options.h"
#include "ui/drive_source/replay_platform.h"

namespace qv::cli {

// A file or device that the run reads, which no output may replace.
struct RunInput {
  FileId id;
  std::string name;  // "--simulate model.json"
};

struct DriveSetup {
  std::unique_ptr<Platform> owned;  // null: the native platform
  Platform* platform = nullptr;     // what the run uses
  int drive = 0;                    // the drive number to measure
  const ReplayPlatform* replay = nullptr;  // set when replaying a trace
  std::vector<RunInput> inputs;           // the model, trace or device read
};

// Builds the setup that `options` names, reading model files and traces
// through `files`. On bad input (an unknown preset, an unreadable, oversized
// or malformed model or trace, a path that is no block device) returns false
// with one line naming the problem.
bool PrepareDrives(const CliOptions& options, FileSystem& files,
                   DriveSetup* setup, std::string* error);

}  // namespace qv::cli
