// Opening drives, single-sector reads and the capacity, on the simulated
// drive.
#include "drive/physical_drive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "platform/sim/simulated_platform.h"
#include "tests/support/platform_override.h"

namespace qv {
namespace {

constexpr std::uint64_t kSectors = 16ull << 21;  // 16 GiB

class PhysicalDriveTest : public ::testing::Test {
 protected:
  PhysicalDriveTest() : override_(sim_) {
    sim_.AddScriptedDrive(0, kSectors, [](std::uint64_t, std::int64_t) {
      return std::int64_t{1000};
    });
    sim_.SetRecording(true);
  }

  sim::SimulatedPlatform sim_;
  PlatformOverride override_;
};

TEST_F(PhysicalDriveTest, CapacityIsLastBlockPlusOneInSixtyFourBits) {
  const struct {
    std::uint64_t lastBlock;
    std::uint64_t sectors;
  } cases[] = {{0xFFFFFFFFu, 4294967296ull}, {0, 1}, {976773167u, 976773168ull},
               {7814037167ull, 7814037168ull}};
  for (const auto& c : cases) {
    sim_.SetLastBlockAddress(0, c.lastBlock);
    EXPECT_EQ(GetDriveSectorCount(0), c.sectors) << c.lastBlock;
  }
}

// A refused call and an answer that is no answer (CHECK CONDITION) are the
// same failure: the diagnostic, then the disk-length query, then nothing.
TEST_F(PhysicalDriveTest, FailedPassThroughPrintsTheErrorAndFallsToTheLength) {
  const struct {
    const char* what;
    bool checkCondition;
    bool lengthFails;
    const char* printed;
    std::uint64_t sectors;
  } cases[] = {
      {"refused", false, false, "DeviceIoControlに失敗 1117", kSectors},
      {"refused, no length", false, true, "DeviceIoControlに失敗 1117", 0},
      {"check condition", true, false, "DeviceIoControlに失敗 1117", kSectors},
      {"check condition, no length", true, true, "DeviceIoControlに失敗 1117", 0},
  };
  for (const auto& c : cases) {
    if (c.checkCondition) {
      sim_.FailPassThrough(0, std::nullopt);
      sim_.AnswerCheckCondition(0, true);
    } else {
      sim_.FailPassThrough(0, 1117);
    }
    sim_.FailLengthQuery(0, c.lengthFails ? std::optional<std::uint32_t>(1)
                                          : std::nullopt);
    ::testing::internal::CaptureStdout();
    const DriveCapacity capacity = GetDriveCapacity(0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed) << c.what;
    EXPECT_EQ(capacity.sectors, c.sectors) << c.what;
    EXPECT_EQ(capacity.blockBytes, 512u) << c.what;
    EXPECT_EQ(sim_.OpenHandleCount(), 0);
  }
}

// Write access refused (here another handle shares no writing): no
// pass-through, but the length query on a handle for reading.
TEST_F(PhysicalDriveTest, WithoutWriteAccessTheLengthQueryStillAnswers) {
  const DeviceHandle holder = sim_.OpenDevice("\\\\.\\PHYSICALDRIVE0", kAccessRead,
                                              kShareRead, 0);
  ASSERT_NE(holder, kInvalidDevice);
  sim_.ClearRecords();
  ::testing::internal::CaptureStdout();
  const DriveCapacity capacity = GetDriveCapacity(0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(capacity.sectors, kSectors);
  ASSERT_EQ(sim_.opens().size(), 2u);
  EXPECT_FALSE(sim_.opens()[0].ok);
  EXPECT_EQ(sim_.opens()[1].access, kAccessRead);
  EXPECT_TRUE(sim_.opens()[1].ok);
  sim_.FailLengthQuery(0);
  EXPECT_EQ(GetDriveSectorCount(0), 0u);
  sim_.CloseDevice(holder);
  EXPECT_EQ(sim_.OpenHandleCount(), 0);
}

// The block length comes with the size; every read of such a drive is one
// block at a block boundary.
TEST_F(PhysicalDriveTest, LargeBlocksComeWithTheCapacity) {
  sim::DriveModel model;
  model.sectors = (5ull << 32) + 8;  // 2.5 TiB
  model.logicalBlockBytes = 4096;
  ASSERT_TRUE(sim_.AddDrive(1, model));
  ::testing::internal::CaptureStdout();
  const DriveCapacity capacity = GetDriveCapacity(1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(capacity.sectors, model.sectors);
  EXPECT_EQ(capacity.blockBytes, 4096u);

  const DeviceHandle device = OpenDriveForReading(1);
  void* buffer = AllocateSectorBuffer();
  EXPECT_TRUE(ReadSectorAt(device, 4096, buffer, 4096));
  EXPECT_FALSE(ReadSectorAt(device, 4096, buffer));
  EXPECT_EQ(AlignToBlock(4096 + 3584, 4096), 4096);
  EXPECT_EQ(WholeBlocks(55 * 512, 4096), 7 * 4096);  // 6.875 blocks
  EXPECT_EQ(WholeBlocks(52 * 512, 4096), 7 * 4096);  // 6.5: halves up
  EXPECT_EQ(WholeBlocks(51 * 512, 4096), 6 * 4096);
  EXPECT_EQ(WholeBlocks(55 * 512, 512), 55 * 512);
  ReleaseSectorBuffer(buffer);
  CloseDrive(device);
}

TEST_F(PhysicalDriveTest, MissingDriveGivesNothingAndSaysNothing) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(GetDriveSectorCount(7), 0u);
  EXPECT_EQ(OpenDriveForReading(7), kInvalidDevice);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(PhysicalDriveTest, OpensTheTimingHandleReadOnlyAndUnbuffered) {
  const DeviceHandle device = OpenDriveForReading(0);
  ASSERT_NE(device, kInvalidDevice);
  CloseDrive(device);
  GetDriveSectorCount(0);
  ASSERT_EQ(sim_.opens().size(), 2u);
  const sim::OpenRecord& timing = sim_.opens()[0];
  EXPECT_EQ(timing.path, "\\\\.\\PHYSICALDRIVE0");
  EXPECT_EQ(timing.access, kAccessRead);
  EXPECT_EQ(timing.share, kShareRead | kShareWrite);
  EXPECT_EQ(timing.flags, kOpenNoBuffering | kOpenWriteThrough);
  // The capacity handle asks for write access too, which the Windows
  // pass-through needs; the Linux layer opens read-only regardless.
  EXPECT_EQ(sim_.opens()[1].access, kAccessRead | kAccessWrite);
}

TEST_F(PhysicalDriveTest, OffsetsAboveFourGibibytesReachTheDeviceIntact) {
  const DeviceHandle device = OpenDriveForReading(0);
  void* buffer = AllocateSectorBuffer();
  ASSERT_NE(buffer, nullptr);
  const std::int64_t offsets[] = {0, 512, (5ll << 30) + 512, (15ll << 30)};
  for (std::int64_t offset : offsets) EXPECT_TRUE(ReadSectorAt(device, offset, buffer));
  ReleaseSectorBuffer(buffer);
  CloseDrive(device);
  ASSERT_EQ(sim_.reads().size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(sim_.reads()[i].offset, offsets[i]);
    EXPECT_EQ(sim_.reads()[i].bytes, 512u);
  }
}

TEST_F(PhysicalDriveTest, NegativeOffsetIsRefusedWithoutReading) {
  const DeviceHandle device = OpenDriveForReading(0);
  void* buffer = AllocateSectorBuffer();
  EXPECT_TRUE(ReadSectorAt(device, 4096, buffer));
  EXPECT_FALSE(ReadSectorAt(device, -512, buffer));
  ReleaseSectorBuffer(buffer);
  CloseDrive(device);
  ASSERT_EQ(sim_.reads().size(), 1u);
}

TEST_F(PhysicalDriveTest, ReadPastTheEndFails) {
  const DeviceHandle device = OpenDriveForReading(0);
  void* buffer = AllocateSectorBuffer();
  const std::int64_t end = static_cast<std::int64_t>(kSectors) * 512;
  EXPECT_TRUE(ReadSectorAt(device, end - 512, buffer));
  EXPECT_FALSE(ReadSectorAt(device, end, buffer));
  ReleaseSectorBuffer(buffer);
  CloseDrive(device);
}

}  // namespace
}  // namespace qv
