// The facts a run asks of its drive: capacity, blocks and the drive's own
// rate, from one question each.
#include "drive/drive_facts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/sim/drive_presets.h"
#include "platform/sim/simulated_platform.h"
#include "tests/support/platform_override.h"

namespace qv {
namespace {

// Puts a simulated drive behind the platform override, asks AskDriveFacts one time and compares
// the gathered facts with the model that was installed. The override has to stand before the
// question, since that is how the question reaches the simulated drive. The second test makes the
// capacity query fail and follows its diagnostic, which is kept in the facts and printed when a
// caller takes the capacity from them.
TEST(DriveFacts, CarryTheDrivesBlocksAndItsOwnRate) {
  const struct {
    std::uint32_t logical;
    std::uint32_t physical;  // 0: as the logical block
    std::uint32_t expectedPhysical;
  } cases[] = {{512, 0, 512}, {512, 4096, 4096}, {4096, 0, 4096}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.physical);
    sim::DriveModel model = *sim::FindPreset("7200");
    model.logicalBlockBytes = c.logical;
    model.physicalBlockBytes = c.physical;
    // Every track holds whole blocks.
    const int perBlock = static_cast<int>(std::max(c.logical, c.physical) / 512);
    for (sim::Zone& zone : model.zones) {
      // With 4096-byte blocks perBlock is 8, so a track of 1003 sectors would be cut to 1000. With
      // 512-byte blocks it is 1 and the remainder is 0.
      zone.sectorsPerTrack -= zone.sectorsPerTrack % perBlock;
    }
    sim::SimulatedPlatform sim;
    PlatformOverride use(sim);
    ASSERT_TRUE(sim.AddDrive(0, model));
    const DriveFacts facts = AskDriveFacts(0, "listed");
    EXPECT_EQ(facts.drive, 0);
    EXPECT_EQ(facts.description, "listed");
    EXPECT_EQ(facts.capacity.blockBytes, c.logical);
    EXPECT_EQ(facts.physicalBlockBytes, c.expectedPhysical);
    EXPECT_GT(facts.capacity.sectors, 0u);
    EXPECT_EQ(facts.rotation.kind, ReportedRotation::Kind::kRate);
    EXPECT_TRUE(facts.capacityDiagnostics.empty());
  }
}

TEST(DriveFacts, HoldWhatAFailedCapacityQuestionPrintsForTheProbes) {
  sim::SimulatedPlatform sim;
  PlatformOverride use(sim);
  ASSERT_TRUE(sim.AddDrive(0, *sim::FindPreset("7200")));
  sim.FailCapacityQuery(0, 1117);
  testing::internal::CaptureStdout();
  const DriveFacts facts = AskDriveFacts(0, "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(facts.capacityDiagnostics, "DeviceIoControlに失敗 1117");
  testing::internal::CaptureStdout();
  // The capture is started anew, so the text seen here comes from CapacityAt alone and not from
  // the question above.
  EXPECT_EQ(CapacityAt(facts).sectors, facts.capacity.sectors);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "DeviceIoControlに失敗 1117");
}

}  // namespace
}  // namespace qv
