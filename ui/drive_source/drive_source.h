// Drives that need no disk: a simulated drive from a preset or a model file,
// and a recorded run answered again from its trace. Both the command line
// and the dialog programs build them here.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/platform.h"
#include "ui/drive_source/replay_platform.h"

namespace qv {

// What the dialog programs append to such a drive's description, so that
// nobody mistakes it for a disk of the machine.
inline constexpr const char* kSimulatedMark = " (simulated)";

// Drive 0 simulated from the preset `nameOrPath`, or else from the model
// file at that path, read through `files` up to its size limit; `mark`
// appends kSimulatedMark to its description. When a file was read and
// `input` is not null, *input receives its identity, so that no output may
// replace it. Null on bad input, with one line in *error naming the problem.
std::unique_ptr<Platform> SimulatedDriveFrom(const std::string& nameOrPath,
                                             bool mark, FileSystem& files,
                                             std::optional<FileId>* input,
                                             std::string* error);

// One line per simulated preset: name, true rpm, description, as --presets
// prints them.
std::string PresetListText();

// A model file that a simulated drive was read from.
struct ModelInput {
  std::string path;
  FileId id;
};

// Drives 0, 1, ... simulated from `namesOrPaths` in that order, each as
// above; *inputs receives every file read.
std::unique_ptr<Platform> SimulatedDrivesFrom(
    const std::vector<std::string>& namesOrPaths, bool mark, FileSystem& files,
    std::vector<ModelInput>* inputs, std::string* error);

// Drive 0 answered from the trace file at `path`; as above.
std::unique_ptr<ReplayPlatform> ReplayedDriveFrom(const std::string& path,
                                                  bool mark, FileSystem& files,
                                                  std::optional<FileId>* input,
                                                  std::string* error);

}  // namespace qv
