#include "ui/cli/drive_setup.h"

#include <cstdio>

#include "platform/sim/model_file.h"
#include "platform/sim/drive_presets.h"
#include "platform/sim/simulated_platform.h"
#include "ui/cli/device_setup.h"
#include "ui/cli/replay_platform.h"

namespace qv::cli {

namespace {

// A preset by name, or else a model file by path.
bool LoadModel(const std::string& nameOrPath, FileSystem& files,
               sim::DriveModel* model, DriveSetup* setup, std::string* error) {
  if (const sim::DriveModel* preset = sim::FindPreset(nameOrPath)) {
    *model = *preset;
    return true;
  }
  std::string text;
  RunInput input{{}, "--simulate " + nameOrPath};
  if (!files.ReadBounded(nameOrPath, sim::kMaxModelFileBytes, &text, &input.id,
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
  setup->inputs.push_back(std::move(input));
  return true;
}

bool LoadTrace(const std::string& path, FileSystem& files, Trace* trace,
               DriveSetup* setup, std::string* error) {
  std::string text;
  RunInput input{{}, "--replay " + path};
  if (!files.ReadBounded(path, kMaxTraceBytes, &text, &input.id, error) ||
      !ParseTrace(text, trace, error)) {
    *error = "--replay " + path + ": " + *error;
    return false;
  }
  setup->inputs.push_back(std::move(input));
  return true;
}

}  // namespace

bool PrepareDrives(const CliOptions& options, FileSystem& files,
                   DriveSetup* setup, std::string* error) {
  switch (options.source) {
    case DriveSource::kPhysical:
      setup->platform = &NativePlatform();
      setup->drive = options.drive;
      return true;
    case DriveSource::kDevice:
      setup->owned = PlatformForDevice(options.device, files, error);
      if (setup->owned != nullptr) {
        setup->inputs.push_back(
            {files.Inspect(options.device).id, "--device " + options.device});
      }
      break;
    case DriveSource::kSimulated: {
      sim::DriveModel model;
      if (!LoadModel(options.simulation, files, &model, setup, error)) return false;
      auto simulated = std::make_unique<sim::SimulatedPlatform>();
      if (!simulated->AddDrive(0, model)) {
        *error = options.simulation + ": " + sim::CheckDriveModel(model);
        return false;
      }
      setup->owned = std::move(simulated);
      break;
    }
    case DriveSource::kReplay: {
      Trace trace;
      if (!LoadTrace(options.replayPath, files, &trace, setup, error)) return false;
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
