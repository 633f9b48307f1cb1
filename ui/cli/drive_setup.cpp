/*
 * Chooses the platform for a run from the options and notes which files or devices the run reads.
 * The machine's own drives use the shared native platform and return early with owned left null.
 * The other sources build a platform that the setup owns, then meet at the end, where a null
 * platform means failure and the builder is relied on for the error line.
 */
#include "ui/cli/drive_setup.h"

#include <optional>

#include "ui/cli/device_setup.h"
#include "ui/drive_source/drive_source.h"

namespace qv::cli {

namespace {

// Without an id there is nothing to compare an output with, so no entry is made.
void KeepInput(const std::optional<FileId>& id, const std::string& name,
               DriveSetup* setup) {
  if (id) setup->inputs.push_back({*id, name});
}

}  // namespace

bool PrepareDrives(const CliOptions& options, FileSystem& files,
                   DriveSetup* setup, std::string* error) {
  std::optional<FileId> input;
  switch (options.source) {
    case DriveSource::kPhysical:
      setup->platform = &NativePlatform();
      setup->drive = options.drive;
      return true;
    case DriveSource::kDevice:
      setup->owned = PlatformForDevice(options.device, files, error);
      if (setup->owned != nullptr) {
        input = files.Inspect(options.device).id;
        KeepInput(input, "--device " + options.device, setup);
      }
      break;
    case DriveSource::kSimulated: {
      std::vector<ModelInput> read;
      setup->owned = SimulatedDrivesFrom(options.simulations, false, files,
                                         &read, error);
      for (const ModelInput& model : read) {
        KeepInput(model.id, "--simulate " + model.path, setup);
      }
      break;
    }
    case DriveSource::kReplay: {
      auto replay = ReplayedDriveFrom(options.replayPath, false, files, &input,
                                      error);
      KeepInput(input, "--replay " + options.replayPath, setup);
      // The plain pointer is taken before the move empties replay; it stays valid as long as
      // setup->owned holds the platform.
      setup->replay = replay.get();
      setup->owned = std::move(replay);
      break;
    }
  }
  setup->platform = setup->owned.get();
  setup->drive = 0;
  return setup->platform != nullptr;
}

}  // namespace qv::cli
