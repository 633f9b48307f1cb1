// The probes against the physics of every simulated preset: what they
// measure must be what the model says the drive does.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/sim/drive_presets.h"
#include "platform/sim/simulated_platform.h"
#include "probe/rate_probes.h"
#include "probe/rotation_probe.h"
#include "tests/support/platform_override.h"

namespace qv {
namespace {

// Returns names, not models, because each test case looks its model up again with FindPreset.
// Presets for which IsRotating is false are left out, and a rotating preset added later joins the
// suite without an edit here.
std::vector<std::string> RotatingPresets() {
  std::vector<std::string> names;
  for (const sim::DriveModel& model : sim::Presets()) {
    if (sim::IsRotating(model)) names.push_back(model.name);
  }
  return names;
}

// Gives each test a new simulated machine with the preset as drive 0. The members are built in
// declaration order, so sim_ must stay above override_, which takes it in its constructor.
class PresetPhysics : public ::testing::TestWithParam<std::string> {
 protected:
  PresetPhysics()
      : model_(*sim::FindPreset(GetParam())), override_(sim_) {
    sim_.AddDrive(0, model_);
  }

  // The strides a sweep takes for a media rate in bytes per second.
  static std::pair<int, int> Strides(double mediaRate) {
    // At 100 MB/s the range starts as 68 to 102. The loop below trims both ends until it spans at
    // most 30: 69 to 101, then 70 to 100.
    const int mbps = static_cast<int>(mediaRate / 1000000);
    int lo = static_cast<int>(mbps * 0.68281249999999993 + 0.5);
    int hi = static_cast<int>(mbps * 1.0242187499999997 + 0.5);
    while (hi - lo > 30) ++lo, --hi;
    return {lo, hi};
  }

  // Worst relative error of ProbeRotation over the zone's strides that are
  // whole physical blocks (the others see their blocks' ends, not the
  // platter's pace), walking the zone as a sweep does.
  double WorstRotationError(bool outer) {
    const int block = static_cast<int>(sim::PhysicalBlockBytes(model_) / 512);
    const auto [lo, hi] =
        Strides(outer ? sim::OuterMediaRate(model_) : sim::InnerMediaRate(model_));
    // The outer walk starts at byte 0, the inner one at the end of the disk. ProbeRotation moves
    // the position through its reference, so each stride continues where the last one stopped.
    std::int64_t position =
        outer ? 0 : static_cast<std::int64_t>(sim::SectorCount(model_)) * 512;
    double worst = 0;
    for (int step = lo; step < hi; ++step) {
      if (model_.physicalBlockBytes != 0 && step % block != 0) continue;
      double acc, b, s, mb, ms;
      const double rpm = ProbeRotation(AskDriveFacts(0, ""), step, acc,
                                       position, b, s, mb, ms, outer);
      // A probe that fails with -1 also pushes the relative error above 1, so the callers' 0.005
      // limit fails too.
      EXPECT_GT(rpm, 0) << "step " << step;
      worst = std::max(worst, std::fabs(rpm / sim::TrueRpm(model_) - 1));
    }
    return worst;
  }

  sim::DriveModel model_;
  sim::SimulatedPlatform sim_;
  PlatformOverride override_;
};

TEST_P(PresetPhysics, RotationProbeFindsTheTrueSpeedAtEveryStrideOfBothZones) {
  EXPECT_LT(WorstRotationError(true), 0.005);
  EXPECT_LT(WorstRotationError(false), 0.005);
}

TEST_P(PresetPhysics, SustainedRateMatchesTheStreamingMediaRate) {
  // Zones are ordered from the outer edge inwards, so the last one is what the inner probe reads.
  const int last = static_cast<int>(model_.zones.size()) - 1;
  EXPECT_NEAR(ProbeSustainedRate(AskDriveFacts(0, ""), true) /
                  sim::StreamingRate(model_, 0),
              1, 0.02);
  EXPECT_NEAR(ProbeSustainedRate(AskDriveFacts(0, ""), false) /
                  sim::StreamingRate(model_, last),
              1, 0.02);
}

TEST_P(PresetPhysics, AccessTimeMatchesTheModelledMean) {
  // The percentage limits how much of the disk, from its start, the random reads are drawn from;
  // 10 therefore shortens the seeks and checks the prediction at a second point.
  for (int percent : {100, 10}) {
    const double measured = ProbeAccessTime(AskDriveFacts(0, ""), percent);
    EXPECT_NEAR(measured / sim::PredictAccessTime(model_, percent), 1, 0.05)
        << percent << " %";
  }
}

// googletest accepts only letters, digits and underscores in these names, which limits what a
// rotating preset may be called.
INSTANTIATE_TEST_SUITE_P(Presets, PresetPhysics,
                         ::testing::ValuesIn(RotatingPresets()),
                         [](const auto& info) { return "rpm" + info.param; });

TEST(FlatLatencyPhysics, NeverPassesForARotatingDisk) {
  const sim::DriveModel& ssd = *sim::FindPreset("ssd");
  sim::SimulatedPlatform machine;
  machine.AddDrive(0, ssd);
  PlatformOverride override(machine);
  std::int64_t position = 0;
  for (int step = 60; step < 90; ++step) {
    double acc, b, s, mb, ms;
    const double rpm = ProbeRotation(AskDriveFacts(0, ""), step, acc, position,
                                     b, s, mb, ms, true);
    // Finding no speed is a right answer here. A speed that is reported must be more than 0.5 %
    // away from that of each rotating preset.
    if (rpm < 0) continue;
    for (const sim::DriveModel& preset : sim::Presets()) {
      if (!sim::IsRotating(preset)) continue;
      EXPECT_GT(std::fabs(rpm / sim::TrueRpm(preset) - 1), 0.005)
          << "step " << step << " looks like " << preset.name;
    }
  }
}

}  // namespace
}  // namespace qv
