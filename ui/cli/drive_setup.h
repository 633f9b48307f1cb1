// The platform that a run of the command line measures through: the real
// drives, one block device, a simulated drive or a recorded trace.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"
#include "ui/cli/cli_options.h"
#include "ui/drive_source/replay_platform.h"

namespace qv::cli {

struct DriveSetup {
  std::unique_ptr<Platform> owned;  // null: the native platform
  Platform* platform = nullptr;     // what the run uses
  int drive = 0;                    // the drive number to measure
  const ReplayPlatform* replay = nullptr;  // set when replaying a trace
};

// Builds the setup that `options` names. On bad input (an unknown preset, an
// unreadable or malformed model or trace, a path that is no block device)
// returns false with one line naming the problem.
bool PrepareDrives(const CliOptions& options, DriveSetup* setup,
                   std::string* error);

// One line per simulated preset: name, true rpm, description.
std::string PresetList();

}  // namespace qv::cli
