/*
 * Builds platforms that stand in for real drives, either simulated from models or replayed from a
 * trace. Each builder loads and checks its input, marks the description if asked, and returns the
 * platform, or null with a message in *error. The identity of a file that was read goes back to
 * the caller separately from the platform. The builder for one simulated drive goes through the
 * one for several.
 */
#include "ui/drive_source/drive_source.h"

#include <cstdio>

#include "platform/sim/drive_presets.h"
#include "platform/sim/model_file.h"
#include "platform/sim/simulated_platform.h"

namespace qv {

namespace {

void KeepInput(std::optional<FileId>* input, const FileId& id) {
  if (input != nullptr) *input = id;
}

// A preset by name, or else a model file by path.
bool LoadModel(const std::string& nameOrPath, FileSystem& files,
               sim::DriveModel* model, std::optional<FileId>* input,
               std::string* error) {
  // Presets come first, so a file with the same name as a preset is not looked at. A preset leaves
  // *input empty, which tells the caller that no file was involved.
  if (const sim::DriveModel* preset = sim::FindPreset(nameOrPath)) {
    *model = *preset;
    return true;
  }
  std::string text;
  FileId id;
  // The comparison depends on the exact wording that ReadBounded() gives for a missing file; with
  // any other text the general message is used.
  if (!files.ReadBounded(nameOrPath, sim::kMaxModelFileBytes, &text, &id,
                         error)) {
    *error = *error == "no such file"
                 ? "'" + nameOrPath +
                       "' is neither a preset (see --presets) nor a file"
                 : "--simulate " + nameOrPath + ": " + *error;
    return false;
  }
  if (!sim::ParseDriveModel(text, model, error)) {
    *error = "--simulate " + nameOrPath + ": " + *error;
    return false;
  }
  KeepInput(input, id);
  return true;
}

}  // namespace

std::unique_ptr<Platform> SimulatedDriveFrom(const std::string& nameOrPath,
                                             bool mark, FileSystem& files,
                                             std::optional<FileId>* input,
                                             std::string* error) {
  std::vector<ModelInput> inputs;
  auto simulated = SimulatedDrivesFrom({nameOrPath}, mark, files, &inputs, error);
  // A list of one name yields at most one input, and none for a preset.
  if (input != nullptr && !inputs.empty()) *input = inputs.front().id;
  return simulated;
}

std::unique_ptr<Platform> SimulatedDrivesFrom(
    const std::vector<std::string>& namesOrPaths, bool mark, FileSystem& files,
    std::vector<ModelInput>* inputs, std::string* error) {
  auto simulated = std::make_unique<sim::SimulatedPlatform>();
  int drive = 0;
  for (const std::string& nameOrPath : namesOrPaths) {
    sim::DriveModel model;
    std::optional<FileId> input;
    if (!LoadModel(nameOrPath, files, &model, &input, error)) return nullptr;
    // Noted before the drive is added, so `inputs` can hold this file even when null is returned
    // below.
    if (input && inputs != nullptr) inputs->push_back({nameOrPath, *input});
    // The serial number ends the description.
    if (mark) model.identity.serial += kSimulatedMark;
    // Drives are numbered by their place in the list, from 0. If one is refused, the platform with
    // the drives added so far is discarded.
    if (!simulated->AddDrive(drive++, model)) {
      *error = nameOrPath + ": " + sim::CheckDriveModel(model);
      return nullptr;
    }
  }
  return simulated;
}

std::unique_ptr<ReplayPlatform> ReplayedDriveFrom(const std::string& path,
                                                  bool mark, FileSystem& files,
                                                  std::optional<FileId>* input,
                                                  std::string* error) {
  std::string text;
  FileId id;
  Trace trace;
  // The trace is parsed only if the read succeeded. Both calls leave their reason in *error, so
  // one prefix serves either.
  if (!files.ReadBounded(path, kMaxTraceBytes, &text, &id, error) ||
      !ParseTrace(text, &trace, error)) {
    *error = "--replay " + path + ": " + *error;
    return nullptr;
  }
  if (mark) {
    // Set even when the trace has no description, so that the mark is still shown, then standing
    // alone.
    trace.hasDescription = true;
    trace.description += kSimulatedMark;
  }
  KeepInput(input, id);
  return std::make_unique<ReplayPlatform>(std::move(trace));
}

std::string PresetListText() {
  std::string text;
  for (const sim::DriveModel& preset : sim::Presets()) {
    char line[256];
    // Adding 0.5 before the cast rounds a positive rate to the nearest whole number: 7199.6 prints
    // as 7200. The size limit cuts a line that would exceed the buffer.
    std::snprintf(line, sizeof line, "%s %d %s\n", preset.name.c_str(),
                  static_cast<int>(sim::TrueRpm(preset) + 0.5),
                  preset.description.c_str());
    text += line;
  }
  return text;
}

}  // namespace qv
