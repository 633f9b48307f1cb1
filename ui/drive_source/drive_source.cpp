#include "ui/drive_source/drive_source.h"

#include <fstream>
#include <sstream>

#include "platform/sim/drive_presets.h"
#include "platform/sim/model_file.h"
#include "platform/sim/simulated_platform.h"

namespace qv {

namespace {

bool ReadWholeFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream contents;
  contents << in.rdbuf();
  *text = contents.str();
  return !in.bad();
}

// A preset by name, or else a model file by path.
bool LoadModel(const std::string& nameOrPath, sim::DriveModel* model,
               std::string* error) {
  if (const sim::DriveModel* preset = sim::FindPreset(nameOrPath)) {
    *model = *preset;
    return true;
  }
  std::string text;
  if (!ReadWholeFile(nameOrPath, &text)) {
    *error = "'" + nameOrPath +
             "' is neither a preset (see --presets) nor a readable model file";
    return false;
  }
  if (!sim::ParseDriveModel(text, model, error)) {
    *error = nameOrPath + ": " + *error;
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<Platform> SimulatedDriveFrom(const std::string& nameOrPath,
                                             bool mark, std::string* error) {
  sim::DriveModel model;
  if (!LoadModel(nameOrPath, &model, error)) return nullptr;
  // The serial number ends the description.
  if (mark) model.identity.serial += kSimulatedMark;
  auto simulated = std::make_unique<sim::SimulatedPlatform>();
  if (!simulated->AddDrive(0, model)) {
    *error = nameOrPath + ": " + sim::CheckDriveModel(model);
    return nullptr;
  }
  return simulated;
}

std::unique_ptr<ReplayPlatform> ReplayedDriveFrom(const std::string& path,
                                                  bool mark,
                                                  std::string* error) {
  std::string text;
  if (!ReadWholeFile(path, &text)) {
    *error = "cannot read trace file " + path;
    return nullptr;
  }
  Trace trace;
  if (!ParseTrace(text, &trace, error)) {
    *error = path + ": " + *error;
    return nullptr;
  }
  if (mark) {
    trace.hasDescription = true;
    trace.description += kSimulatedMark;
  }
  return std::make_unique<ReplayPlatform>(std::move(trace));
}

}  // namespace qv
