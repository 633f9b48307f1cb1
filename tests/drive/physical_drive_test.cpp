// Opening drives, single-sector reads and the capacity, on the simulated
// drive.
#include "drive/physical_drive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "platform/forwarding_platform.h"
#include "platform/sim/simulated_platform.h"
#include "tests/support/platform_override.h"

namespace qv {
namespace {

// Runs the open, read, block and capacity functions against a simulated platform that records
// opens and reads, so a test can check both the value returned and the calls that led to it. The
// fixture installs scripted drive 0, and tests add drive 1 where they need another block size. A
// failure is injected before the question is asked, and stdout is captured around it because the
// diagnostic goes there. Drive 7 is never added and stands for a missing drive.
constexpr std::uint64_t kSectors = 16ull << 21;  // 16 GiB

class PhysicalDriveTest : public ::testing::Test {
 protected:
  // The override takes the platform by reference to a member, so sim_ must already be constructed
  // here, which the order of the members below guarantees.
  PhysicalDriveTest() : override_(sim_) {
    // The script gives the same value for each read, because these tests look at offsets and
    // results and not at timing.
    sim_.AddScriptedDrive(0, kSectors, [](std::uint64_t, std::int64_t) {
      return std::int64_t{1000};
    });
    // The tests that read opens() and reads() depend on this. The drive is added first, so the
    // records begin with the test's own calls.
    sim_.SetRecording(true);
  }

  // Keep sim_ above override_: members are built in this order and destroyed in reverse, so the
  // override is gone before the platform it refers to.
  sim::SimulatedPlatform sim_;
  PlatformOverride override_;
};

// The drive names its last block, so the count is one more. For FFFFFFFFh that is 4294967296,
// which would wrap to 0 in 32 bits, and a last block of 0 is a drive of one sector and not an
// empty one.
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
    // Goes into the failure message, to tell which row of the table went wrong.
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
      // The drive is shared by the rows, so the refusal set by the earlier ones is lifted first.
      // Otherwise the CHECK CONDITION would never be reached.
      sim_.FailPassThrough(0, std::nullopt);
      sim_.AnswerCheckCondition(0, true);
    } else {
      sim_.FailPassThrough(0, 1117);
    }
    // Set on every row, also to clear it: the second row makes the length fail and the third needs
    // it to answer again.
    sim_.FailLengthQuery(0, c.lengthFails ? std::optional<std::uint32_t>(1)
                                          : std::nullopt);
    ::testing::internal::CaptureStdout();
    const DriveCapacity capacity = GetDriveCapacity(0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed) << c.what;
    EXPECT_EQ(capacity.sectors, c.sectors) << c.what;
    // 512 is expected even where no size was found, so a caller never gets a block length of 0 in
    // these cases.
    EXPECT_EQ(capacity.blockBytes, 512u) << c.what;
    // The handles must be closed on the failing paths as well as on the good one.
    EXPECT_EQ(sim_.OpenHandleCount(), 0);
  }
}

// A reset drive answers its next command with UNIT ATTENTION: asked again
// once, it answers; a second one in a row is a failure like any other.
TEST_F(PhysicalDriveTest, AUnitAttentionIsAskedAgainOnce) {
  sim::DriveModel model;
  // Sectors are counted in 512-byte units whatever the block length: these 8000 are 1000 blocks of
  // 4096 bytes.
  model.sectors = 8000;
  model.logicalBlockBytes = 4096;
  ASSERT_TRUE(sim_.AddDrive(1, model));
  // Without this the length query would supply 8000 sectors after the second UNIT ATTENTION too,
  // and the two rows could not be told apart by size.
  sim_.FailLengthQuery(1);
  const struct {
    int unitAttentions;
    const char* printed;
    std::uint64_t sectors;
  } cases[] = {{1, "", 8000}, {2, "DeviceIoControlに失敗 1117", 0}};
  for (const auto& c : cases) {
    // With 1 the repeated command succeeds and nothing is printed. With 2 the repeat fails as
    // well, so the diagnostic appears and the size is 0.
    sim_.AnswerUnitAttentions(1, c.unitAttentions);
    ::testing::internal::CaptureStdout();
    const DriveCapacity capacity = GetDriveCapacity(1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(capacity.sectors, c.sectors) << c.unitAttentions;
    // The block length is compared only where a size came back.
    if (c.sectors != 0) {
      EXPECT_EQ(capacity.blockBytes, 4096u);
    }
  }
}

// A 4Kn drive whose READ CAPACITY fails is still read in 4096-byte blocks:
// the system's geometry names them. Without a geometry the length stands,
// in 512-byte blocks.
TEST_F(PhysicalDriveTest, AFailedCapacityTakesTheBlockFromTheSystem) {
  sim::DriveModel model;
  model.sectors = 8000;
  model.logicalBlockBytes = 4096;
  ASSERT_TRUE(sim_.AddDrive(1, model));
  // Only the capacity question is made to fail, so the size has to come from the length and the
  // block from the geometry.
  sim_.FailCapacityQuery(1, 1117);
  ::testing::internal::CaptureStdout();
  DriveCapacity capacity = GetDriveCapacity(1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "DeviceIoControlに失敗 1117");
  EXPECT_EQ(capacity.sectors, 8000u);
  EXPECT_EQ(capacity.blockBytes, 4096u);
  // The block length asked for by itself must agree with the one that came with the capacity, by
  // the same way round the failed command.
  EXPECT_EQ(GetDriveBlockBytes(1), 4096u);

  // A system that knows only the length.
  class LengthOnly : public ForwardingPlatform {
   public:
    using ForwardingPlatform::ForwardingPlatform;
    bool DeviceControl(DeviceHandle device, std::uint32_t code, const void* in,
                       std::uint32_t inSize, void* out, std::uint32_t outSize,
                       std::uint32_t* returned) override {
      // Only the geometry is refused. The length query still passes through to the simulated
      // drive, where the capacity failure set above also stays in force.
      if (code == kControlDriveGeometry) return false;
      return ForwardingPlatform::DeviceControl(device, code, in, inSize, out,
                                               outSize, returned);
    }
  };
  LengthOnly lengthOnly(sim_);
  // Declared after lengthOnly, so that it is destroyed first and never refers to a platform that
  // is gone.
  PlatformOverride use(lengthOnly);
  ::testing::internal::CaptureStdout();
  capacity = GetDriveCapacity(1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(capacity.sectors, 8000u);
  // The sector count is the same 8000 as before, since it follows from the length in 512-byte
  // units; only the knowledge of the 4096-byte block is lost.
  EXPECT_EQ(capacity.blockBytes, 512u);
}

// The physical block: from the system's alignment property, else from
// READ CAPACITY(16), else the logical block.
TEST_F(PhysicalDriveTest, ThePhysicalBlockFromEverySource) {
  // A physical value of 0 in the model means the same as the logical block, as the last row shows:
  // 4096 and 0 are expected to give 4096 and 4096. In the row where neither source answers, the
  // 4096 of the model stays unseen and the result falls to the logical 512.
  const struct {
    const char* what;
    std::uint32_t logical;
    std::uint32_t physical;
    bool propertyFails;
    bool commandsFail;
    DriveBlocks expected;
  } cases[] = {
      {"512n", 512, 0, false, false, {512, 512, 0}},
      {"512e, the property", 512, 4096, false, false, {512, 4096, 0}},
      {"512e, READ CAPACITY(16)", 512, 4096, true, false, {512, 4096, 0}},
      {"512e, neither", 512, 4096, true, true, {512, 512, 0}},
      {"4Kn", 4096, 4096, false, false, {4096, 4096, 0}},
      {"4Kn, READ CAPACITY(16)", 4096, 0, true, false, {4096, 4096, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim::DriveModel model;
    model.sectors = 80000;
    model.logicalBlockBytes = c.logical;
    model.physicalBlockBytes = c.physical;
    ASSERT_TRUE(sim_.AddDrive(1, model));
    // The failures are set after AddDrive because they apply to a drive that is already there.
    if (c.propertyFails) sim_.FailPropertyQuery(1);
    if (c.commandsFail) sim_.FailPassThrough(1);
    ::testing::internal::CaptureStdout();
    const DriveBlocks blocks = GetDriveBlocks(1);
    // Unlike the capacity, this question stays silent even in the row where both the property and
    // the commands fail.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(blocks.logicalBytes, c.expected.logicalBytes);
    EXPECT_EQ(blocks.physicalBytes, c.expected.physicalBytes);
    EXPECT_EQ(blocks.lowestAlignedBlock, c.expected.lowestAlignedBlock);
    EXPECT_EQ(sim_.OpenHandleCount(), 0);
  }
  // A drive that does not exist still gives 512 for both lengths, so callers can divide by them
  // without a check for 0.
  const DriveBlocks missing = GetDriveBlocks(7);
  EXPECT_EQ(missing.logicalBytes, 512u);
  EXPECT_EQ(missing.physicalBytes, 512u);
}

// Write access refused (here another handle shares no writing): no
// pass-through, but the length query on a handle for reading.
TEST_F(PhysicalDriveTest, WithoutWriteAccessTheLengthQueryStillAnswers) {
  // This handle shares reading only. A later open that asks for write access therefore conflicts
  // with it, while one for reading does not.
  const DeviceHandle holder = sim_.OpenDevice("\\\\.\\PHYSICALDRIVE0", kAccessRead,
                                              kShareRead, 0);
  ASSERT_NE(holder, kInvalidDevice);
  // Drops the record of the holder's own open, so that index 0 below is the first attempt made by
  // GetDriveCapacity.
  sim_.ClearRecords();
  ::testing::internal::CaptureStdout();
  const DriveCapacity capacity = GetDriveCapacity(0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(capacity.sectors, kSectors);
  // Exactly two attempts: read and write, which is refused, and then read alone, which carries the
  // length query.
  ASSERT_EQ(sim_.opens().size(), 2u);
  EXPECT_FALSE(sim_.opens()[0].ok);
  EXPECT_EQ(sim_.opens()[1].access, kAccessRead);
  EXPECT_TRUE(sim_.opens()[1].ok);
  // The length was the last source left without a pass-through, so once it fails too the count is
  // 0.
  sim_.FailLengthQuery(0);
  EXPECT_EQ(GetDriveSectorCount(0), 0u);
  sim_.CloseDevice(holder);
  EXPECT_EQ(sim_.OpenHandleCount(), 0);
}

// The block length comes with the size; every read of such a drive is one
// block at a block boundary.
TEST_F(PhysicalDriveTest, LargeBlocksComeWithTheCapacity) {
  sim::DriveModel model;
  // A multiple of 8, so it is a whole number of 4096-byte blocks: 2684354561 of them. That still
  // fits in 32 bits, but the sector count made from it, 21474836488, does not.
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
  // Without a length the read is for 512 bytes, which this drive refuses even though the offset
  // lies on a block boundary.
  EXPECT_FALSE(ReadSectorAt(device, 4096, buffer));
  // Rounds down: 7680 lies inside the second block, which starts at 4096.
  EXPECT_EQ(AlignToBlock(4096 + 3584, 4096), 4096);
  // Rounds a byte count to the nearest whole number of blocks, so 28160 bytes become 28672.
  EXPECT_EQ(WholeBlocks(55 * 512, 4096), 7 * 4096);  // 6.875 blocks
  EXPECT_EQ(WholeBlocks(52 * 512, 4096), 7 * 4096);  // 6.5: halves up
  // 26112 bytes are 6.375 blocks, below the half, so the result goes down to 24576.
  EXPECT_EQ(WholeBlocks(51 * 512, 4096), 6 * 4096);
  // A multiple of the block length comes back unchanged.
  EXPECT_EQ(WholeBlocks(55 * 512, 512), 55 * 512);
  ReleaseSectorBuffer(buffer);
  CloseDrive(device);
}

// An absent drive is told by the result alone: a count of 0 and an invalid handle. No diagnostic
// is printed, because no device answered with an error.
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
  // Adds a second open to the records, after the timing handle has been closed, so the two can be
  // compared by index.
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
  // The position call takes 32-bit parts, and these offsets try both. (5 << 30) + 512 needs a high
  // part of 1, and 15 << 30 is 3 in the high part with C0000000h in the low one, which is negative
  // as a signed 32-bit number and must not disturb the high part.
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
  // A good read first, so the device has a position from which a wrongly made second read could go
  // on.
  EXPECT_TRUE(ReadSectorAt(device, 4096, buffer));
  EXPECT_FALSE(ReadSectorAt(device, -512, buffer));
  ReleaseSectorBuffer(buffer);
  CloseDrive(device);
  // Only the read at 4096 was recorded, so the refusal came before the device was asked.
  ASSERT_EQ(sim_.reads().size(), 1u);
}

// A position the platform refuses would leave the read where the previous
// one ended: the read is not made.
TEST_F(PhysicalDriveTest, ARefusedPositionFailsTheRead) {
  class RefusingPositions : public ForwardingPlatform {
   public:
    using ForwardingPlatform::ForwardingPlatform;
    // Refuses each position, also a valid one such as the 4096 used below, so the failure cannot
    // come from the offset.
    bool SetDevicePosition(DeviceHandle, std::int32_t, std::int32_t*) override {
      return false;
    }
  };
  RefusingPositions refusing(sim_);
  PlatformOverride use(refusing);
  const DeviceHandle device = OpenDriveForReading(0);
  void* buffer = AllocateSectorBuffer();
  EXPECT_FALSE(ReadSectorAt(device, 4096, buffer));
  ReleaseSectorBuffer(buffer);
  CloseDrive(device);
  // The false result alone would not show this: a read made at the wrong place and then reported
  // as failed would leave a record.
  EXPECT_TRUE(sim_.reads().empty());
}

TEST_F(PhysicalDriveTest, ReadPastTheEndFails) {
  const DeviceHandle device = OpenDriveForReading(0);
  void* buffer = AllocateSectorBuffer();
  const std::int64_t end = static_cast<std::int64_t>(kSectors) * 512;
  // The last sector starts 512 bytes before the end and must still be readable; the very next
  // offset is the first one refused.
  EXPECT_TRUE(ReadSectorAt(device, end - 512, buffer));
  EXPECT_FALSE(ReadSectorAt(device, end, buffer));
  ReleaseSectorBuffer(buffer);
  CloseDrive(device);
}

}  // namespace
}  // namespace qv
