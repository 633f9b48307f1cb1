#include "ui/cli/drive_setup.h"

#include <cstdio>

#include "platform/sim/drive_presets.h"
#include "ui/cli/device_setup.h"
#include "ui/drive_source/drive_source.h"

namespace qv::cli {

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
    case DriveSource::kSimulated:
      setup->owned = SimulatedDriveFrom(options.simulation, false, error);
      break;
    case DriveSource::kReplay: {
      auto replay = ReplayedDriveFrom(options.replayPath, false, error);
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
