// The built-in models: their names and speeds, the limits the rotation probe
// needs them to keep, and the access-time prediction that probes are
// checked against.
#include "platform/sim/drive_presets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "platform/sim/disk_mechanics.h"

namespace qv::sim {
namespace {

TEST(DrivePresetsTest, EachPresetIsFoundByNameAndSpinsAtItsName) {
  std::set<std::string> names;
  for (const DriveModel& preset : Presets()) {
    names.insert(preset.name);
    EXPECT_EQ(CheckDriveModel(preset), "") << preset.name;
    EXPECT_EQ(FindPreset(preset.name), &preset);
    EXPECT_FALSE(preset.description.empty()) << preset.name;
    const double rpm = preset.name == "ssd" ? 0 : std::stod(preset.name);
    EXPECT_EQ(TrueRpm(preset), rpm) << preset.name;
    EXPECT_EQ(IsRotating(preset), rpm > 0) << preset.name;
  }
  EXPECT_EQ(names, (std::set<std::string>{"4200", "5400", "5900", "7200",
                                          "10000", "ssd", "5400_4tb",
                                          "7200_8tb", "7200_512e"}));
  EXPECT_EQ(FindPreset("7201"), nullptr);
}

// The sweep's strides stay below nearest(rate x 1.0242...) with the rate in
// MB/s, and the sustained rate measured never exceeds the media rate; so the
// media rate bounds every stride a sweep can pick.
int TopStrideBound(double mediaRate) {
  return static_cast<int>(mediaRate / 1e6 * 1.0242187499999997 + 0.5);
}

TEST(DrivePresetsTest, RotatingPresetsKeepEveryStrideInTheProbesRange) {
  // 30 probes of 4096 reads: bytes swept per sector of stride.
  constexpr double kSweepBytesPerStrideSector = 30.0 * 4096 * 512;
  constexpr double kInnerRateStretch = 327680.0 * 512;
  for (const DriveModel& preset : Presets()) {
    if (!IsRotating(preset)) continue;
    SCOPED_TRACE(preset.name);
    const double bytes = static_cast<double>(SectorCount(preset)) * 512;
    EXPECT_GT(bytes, 100e9);
    // Only the presets named for their size reach beyond 2 TiB.
    const bool large = preset.name.ends_with("tb");
    EXPECT_EQ(SectorCount(preset) >= 1ull << 32, large);
    EXPECT_LT(bytes, 10e12);
    const double innerShare =
        static_cast<double>(preset.zones.back().sectorsPerTrack) /
        preset.zones.front().sectorsPerTrack;
    EXPECT_GT(innerShare, 0.4);
    EXPECT_LT(innerShare, 0.65);
    // A track crossing costs at least its switch on top of the read's share.
    EXPECT_GE(preset.headSwitchMs, 0.8);
    EXPECT_GE(preset.seek.trackToTrackMs, 0.8);

    const double revolutionMs = 60000 / TrueRpm(preset);
    for (const bool outer : {true, false}) {
      const Zone& zone = outer ? preset.zones.front() : preset.zones.back();
      const int top = TopStrideBound(outer ? OuterMediaRate(preset)
                                           : InnerMediaRate(preset));
      EXPECT_LT(top * revolutionMs / zone.sectorsPerTrack, 0.6) << outer;
      EXPECT_GT(static_cast<double>(zone.sectorsPerTrack) / top, 10) << outer;
      const double zoneBytes = static_cast<double>(zone.cylinders) *
                               preset.heads * zone.sectorsPerTrack * 512;
      EXPECT_GT(zoneBytes, kSweepBytesPerStrideSector * top + kInnerRateStretch) << outer;
    }
  }
}

TEST(DrivePresetsTest, PredictedAccessTimeMatchesSimulatedRandomReads) {
  for (const DriveModel& preset : Presets()) {
    if (!IsRotating(preset)) {
      EXPECT_DOUBLE_EQ(PredictAccessTime(preset, 100),
                       (preset.latencyUs + preset.overheadUs) * 1e-6);
      continue;
    }
    for (const int percent : {100, 10}) {
      DiskMechanics disk(preset);
      JitterSource draws(percent);
      const std::uint64_t range = SectorCount(preset) * percent / 100;
      std::int64_t now = 0;
      const int reads = 3000;
      for (int i = 0; i < reads; ++i) {
        const std::uint64_t lba = draws.NextBits() % range;
        now += disk.ReadTicks({now, 0, lba, 1, 0});
      }
      const double mean = static_cast<double>(now) / reads / 1e7;
      EXPECT_NEAR(mean, PredictAccessTime(preset, percent),
                  0.04 * PredictAccessTime(preset, percent))
          << preset.name << " " << percent << "%";
    }
  }
}

}  // namespace
}  // namespace qv::sim
