#include "ui/cli/drive_setup.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/sim/model_file.h"
#include "platform/sim/drive_presets.h"
#include "platform/sim/simulated_platform.h"
#include "ui/cli/device_setup.h"
#include "ui/cli/replay_platform.h"

namespace qv::cli {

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

bool PrepareDrives(const CliOptions& options, DriveSetup* setup,
                   std::string* error) {
  switch (options.source) {
    case DriveSource::kPhysical:
      setup->platform = &NativePlatform();
      setup->drive = options.drive;
      return true;
    case DriveSource::kDevice:
      setup->owned = PlatformForDevice(options.device, error);
      break;
    case DriveSource::kSimulated: {
      sim::DriveModel model;
      if (!LoadModel(options.simulation, &model, error)) return false;
      auto simulated = std::make_unique<sim::SimulatedPlatform>();
      if (!simulated->AddDrive(0, model)) {
        *error = options.simulation + ": " + sim::CheckDriveModel(model);
        return false;
      }
      setup->owned = std::move(simulated);
      break;
    }
    case DriveSource::kReplay: {
      std::string text;
      if (!ReadWholeFile(options.replayPath, &text)) {
        *error = "cannot read trace file " + options.replayPath;
        return false;
      }
      Trace trace;
      if (!ParseTrace(text, &trace, error)) {
        *error = options.replayPath + ": " + *error;
        return false;
      }
      auto replay = std::make_unique<ReplayPlatform>(std::move(trace));
      setup->replay = replay.get();
      setup->owned = std::move(replay);
      break;
    }
  }
  setup->platform = setup->owned.get();
  setup->drive = 0;
  return setup->platform != nullptr;
}

std::string PresetList() {
  std::string text;
  for (const sim::DriveModel& preset : sim::Presets()) {
    char line[256];
    std::snprintf(line, sizeof line, "%s %d %s\n", preset.name.c_str(),
                  static_cast<int>(sim::TrueRpm(preset) + 0.5),
                  preset.description.c_str());
    text += line;
  }
  return text;
}

}  // namespace qv::cli
