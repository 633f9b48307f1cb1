#include "platform/sim/drive_presets.h"

#include <cmath>

namespace qv::sim {

namespace {

// A rotating preset: equal zones whose sectors per track fall linearly from
// the outer to the inner edge, as with constant linear density.
struct RotatingSpec {
  const char* name;
  const char* description;
  double rpm;
  int heads;
  int zones;
  std::int64_t cylindersPerZone;
  int outerSectorsPerTrack;
  int innerSectorsPerTrack;
  double headSwitchMs;
  SeekCurve seek;
  double overheadUs;
  double overheadJitterUs;
  std::uint64_t seed;
  StorageIdentity identity;
  std::uint32_t logicalBlockBytes = 512;
  std::uint32_t physicalBlockBytes = 0;
};

DriveModel MakeRotating(const RotatingSpec& spec) {
  DriveModel model;
  model.name = spec.name;
  model.description = spec.description;
  model.rpm = spec.rpm;
  model.heads = spec.heads;
  for (int z = 0; z < spec.zones; ++z) {
    const double share =
        spec.zones > 1 ? static_cast<double>(z) / (spec.zones - 1) : 0;
    Zone zone;
    zone.cylinders = spec.cylindersPerZone;
    zone.sectorsPerTrack = static_cast<int>(std::lround(
        spec.outerSectorsPerTrack -
        share * (spec.outerSectorsPerTrack - spec.innerSectorsPerTrack)));
    // A track holds whole physical blocks.
    const int perBlock = static_cast<int>(spec.physicalBlockBytes / 512);
    if (perBlock > 1) zone.sectorsPerTrack -= zone.sectorsPerTrack % perBlock;
    model.zones.push_back(zone);
  }
  model.headSwitchMs = spec.headSwitchMs;
  model.seek = spec.seek;
  model.overheadUs = spec.overheadUs;
  model.overheadJitterUs = spec.overheadJitterUs;
  model.seed = spec.seed;
  model.identity = spec.identity;
  model.logicalBlockBytes = spec.logicalBlockBytes;
  model.physicalBlockBytes = spec.physicalBlockBytes;
  return model;
}

std::vector<DriveModel> BuildPresets() {
  // Head switches and track-to-track seeks stay at 0.8 ms or more, so that
  // a track crossing costs clearly more than the 0.8 ms that divides fast
  // from slow reads even at the smallest stride.
  const RotatingSpec rotating[] = {
      {"4200", "2.5-inch laptop disk, 4200 rpm, 160 GB, 4 heads, parallel ATA",
       4200, 4, 16, 5020, 1256, 690, 1.5, {1.5, 4000, 11.0, 24.0}, 50, 15,
       4201, {"", "QVSIM LP4200-160G", "1.00", "  SIM42A0001 ", kBusTypeAta}},
      {"5400", "2.5-inch laptop disk, 5400 rpm, 500 GB, 4 heads, SATA",
       5400, 4, 16, 9740, 2062, 1072, 1.0, {1.2, 8000, 9.5, 22.0}, 35, 10,
       5401, {"", "QVSIM LP5400-500G", "2.10", "SIM54B0002", kBusTypeSata}},
      {"5900", "3.5-inch external disk, 5900 rpm, 1.5 TB, 6 heads, USB bridge",
       5900, 6, 16, 15770, 2582, 1291, 1.0, {1.0, 12000, 7.5, 20.0}, 60, 15,
       5901,
       {"QVSIM   ", "ND5900-1500G    ", "0815", "SIM59C0003", kBusTypeUsb}},
      {"7200", "3.5-inch desktop disk, 7200 rpm, 500 GB, 2 heads, SATA",
       7200, 2, 16, 17860, 2279, 1140, 1.0, {1.0, 14000, 6.2, 17.0}, 30, 10,
       7201,
       {"", "QVSIM DT7200-500G", "3.00", "     SIM72D0004", kBusTypeSata}},
      {"10000", "2.5-inch enterprise disk, 10000 rpm, 600 GB, 6 heads, SATA",
       10000, 6, 16, 9100, 1699, 986, 0.85, {0.85, 9000, 3.1, 9.0}, 25, 8,
       10001, {"", "QVSIM EP10K-600G", "4.01", "SIM10E0005", kBusTypeSata}},
      // Beyond 2 TiB: READ CAPACITY(10) saturates, (16) tells the size.
      {"5400_4tb", "3.5-inch desktop disk, 5400 rpm, 4 TB, 8 heads, SATA",
       5400, 8, 16, 21430, 3798, 1899, 1.0, {1.0, 30000, 9.0, 22.0}, 35, 10,
       5402, {"", "QVSIM DT5400-4000G", "1.20", "SIM54G0007", kBusTypeSata}},
      // 4096-byte logical sectors behind a USB bridge whose command overhead
      // still leaves the 40,960-byte stride of the rate probe its sector.
      {"7200_8tb", "3.5-inch external disk, 7200 rpm, 8 TB, 12 heads, "
       "4096-byte sectors, USB bridge",
       7200, 12, 16, 27780, 3906, 1953, 1.0, {1.0, 40000, 8.0, 18.0}, 100, 20,
       7202,
       {"QVSIM   ", "ED7200-8000G    ", "1031", "SIM72H0008", kBusTypeUsb},
       4096},
      // 4096-byte physical sectors behind 512-byte logical blocks, as on
      // most disks since about 2011: a read ends with its physical sector.
      {"7200_512e", "3.5-inch desktop disk, 7200 rpm, 1 TB, 2 heads, "
       "512-byte blocks on 4096-byte sectors, SATA",
       7200, 2, 16, 34000, 2440, 1224, 1.0, {1.0, 26000, 6.5, 17.0}, 30, 10,
       7203,
       {"", "QVSIM DT7200-1000E", "2.00", "SIM72E0009", kBusTypeSata}, 512,
       4096},
  };
  std::vector<DriveModel> presets;
  for (const RotatingSpec& spec : rotating) presets.push_back(MakeRotating(spec));

  DriveModel ssd;
  ssd.name = "ssd";
  ssd.description = "solid-state disk, 256 GB, SATA: no rotation, flat latency";
  ssd.rpm = 0;
  ssd.sectors = 500118192;
  ssd.latencyUs = 90;
  ssd.overheadUs = 20;
  ssd.overheadJitterUs = 5;
  ssd.seed = 9;
  ssd.identity = {"", "QVSIM SSD-256G", "5.00", "SIMSSF0006", kBusTypeSata};
  presets.push_back(ssd);
  return presets;
}

}  // namespace

const std::vector<DriveModel>& Presets() {
  static const std::vector<DriveModel> presets = BuildPresets();
  return presets;
}

const DriveModel* FindPreset(std::string_view name) {
  for (const DriveModel& model : Presets()) {
    if (model.name == name) return &model;
  }
  return nullptr;
}

}  // namespace qv::sim
