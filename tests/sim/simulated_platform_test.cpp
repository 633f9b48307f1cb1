// The simulated machine behind the Platform interface: virtual time, handles
// and positions, capacity and descriptor answers, faults, clocks, memory and
// the version block.
#include "platform/sim/simulated_platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/file_time.h"
#include "tests/sim/sim_test_model.h"

#include "tests/support/capacity_command.h"

namespace qv::sim {
namespace {

// Drives a simulated machine through the sequence a program would use: add a drive, open it, then
// position, read or send controls. Outcomes are judged by the return value, by LastError straight
// after a failure, and by virtual time, measured as the difference of PerformanceCounter around a
// call. Faults and special answers are set on the simulator by drive number, not by handle. Adding
// a drive under a number already in use replaces it and ends its handles, which lets the
// table-driven tests go through several disks on drive 0.
constexpr std::uint32_t kShareBoth = kShareRead | kShareWrite;
constexpr std::uint32_t kUnbuffered = kOpenNoBuffering | kOpenWriteThrough;

// No speed or zones are set, so a read costs a flat 70 + 20 us, give or take 5, wherever it lands.
// The size counts 512-byte sectors even when a test gives the disk larger blocks, and a size of 0
// makes AddDrive fail.
DriveModel FlatDisk(std::uint64_t sectors) {
  DriveModel model;
  model.name = "flat";
  model.sectors = sectors;
  model.latencyUs = 70;
  model.overheadUs = 20;
  model.overheadJitterUs = 5;
  return model;
}

using CapacityRequest = CapacityCommandForTest;

// GoogleTest builds a new fixture for each test, so drives, faults, clocks and handles do not
// carry over from one to the next.
class SimulatedPlatformTest : public testing::Test {
 protected:
  // The default is a read-only handle. Tests that send SCSI commands must ask for write access
  // too, or the command is refused. The caller closes the handle.
  DeviceHandle Open(int drive = 0, std::uint32_t access = kAccessRead,
                    std::uint32_t share = kShareBoth) {
    char path[64];
    std::snprintf(path, sizeof path, "\\\\.\\PHYSICALDRIVE%d", drive);
    return sim.OpenDevice(path, access, share, kUnbuffered);
  }

  // Moves the handle and then reads, so a false result may come from either step, and LastError
  // tells which. The request must fit the 8192-byte buffer.
  bool ReadAt(DeviceHandle device, std::int64_t offset,
              std::uint32_t bytes = 512) {
    // The position call takes the offset as two 32-bit halves. For 5 GiB + 512 the high half is 1
    // and the low half 0x40000200.
    std::int32_t high = static_cast<std::int32_t>(offset >> 32);
    if (!sim.SetDevicePosition(device, static_cast<std::int32_t>(offset),
                               &high)) {
      return false;
    }
    std::uint32_t read = 0;
    return sim.ReadDevice(device, buffer.data(), bytes, &read);
  }

  // Returns false, or true with the reply's last block address.
  bool ReadCapacity(DeviceHandle device, std::uint32_t* lastBlock,
                    CapacityRequest* request) {
    if (!sim.SendCommand(device, request->command)) return false;
    // A delivered command can still be refused by the drive, so status and residual are checked
    // apart from the call's result. These are EXPECTs because GoogleTest's ASSERT macros need a
    // function returning void.
    EXPECT_EQ(request->command.status, kStatusGood);
    EXPECT_EQ(request->command.residual, 0u);
    EXPECT_EQ(request->BigEndianAt(4), 512u);
    *lastBlock = request->BigEndianAt(0);
    return true;
  }

  SimulatedPlatform sim;
  // The fill differs from the zeros a read delivers, so untouched bytes can be told from read
  // ones.
  std::vector<unsigned char> buffer = std::vector<unsigned char>(8192, 0xAB);
};

TEST_F(SimulatedPlatformTest, OnlyReadsMoveTheCounterAndByTheModelledTime) {
  ASSERT_TRUE(sim.AddDrive(0, SmallTestDisk()));
  // A second copy of the mechanics, built from the same model and seed, predicts each read. It
  // must be given the same reads in the same order, because arm position and jitter depend on what
  // came before.
  DiskMechanics reference(SmallTestDisk());
  std::int64_t referenceNow = 0;
  const DeviceHandle device = Open();
  // The first three lie on one track; the rest cross between zone 0, which ends at sector 800,000,
  // and zone 1.
  const std::uint64_t sectors[] = {0, 40, 80, 500000, 999999, 3, 600000};
  for (const std::uint64_t lba : sectors) {
    const std::int64_t before = sim.PerformanceCounter();
    ASSERT_TRUE(ReadAt(device, static_cast<std::int64_t>(lba * 512)));
    const std::int64_t expected = reference.ReadTicks(
        {referenceNow, static_cast<std::int64_t>(lba * 512), lba, 1, 0});
    referenceNow += expected;
    EXPECT_EQ(sim.PerformanceCounter() - before, expected) << lba;

    // None of these calls may cost time. A stray tick would also turn the platter against the
    // reference and upset the reads that follow.
    const std::int64_t idle = sim.PerformanceCounter();
    std::int32_t high = 0;
    sim.SetDevicePosition(device, 0, &high);
    sim.CloseDevice(Open());
    sim.FreePages(sim.AllocatePages(4096));
    sim.TickCount();
    sim.CurrentSystemTime();
    EXPECT_EQ(sim.PerformanceCounter(), idle);
  }
  // One tick is 100 ns, which makes the test disk's 10 ms revolution 100,000 ticks.
  EXPECT_EQ(sim.PerformanceFrequency(), 10000000);
  sim.CloseDevice(device);
}

TEST_F(SimulatedPlatformTest, HeadsStayPutAcrossHandlesAndFreshHandlesStartAtZero) {
  ASSERT_TRUE(sim.AddDrive(0, SmallTestDisk()));
  sim.SetRecording(true);
  DeviceHandle device = Open();
  ASSERT_TRUE(ReadAt(device, 500000 * 512));
  sim.CloseDevice(device);
  // A cylinder in zone 0 holds 2 heads x 1000 sectors, so sector 500,000 is on cylinder 250.
  // Closing the handle does not move the arm.
  EXPECT_EQ(sim.Mechanics(0)->cylinder(), 250);

  // The next sector 40 along the same track comes without any seek.
  device = Open();
  const std::int64_t before = sim.PerformanceCounter();
  ASSERT_TRUE(ReadAt(device, 500040 * 512));
  // The last read ended as sector 500,000 passed, so this one ends 40 sectors later: 39 of waiting
  // and 1 of transfer. The command overhead of about 300 ticks disappears within the 3900 ticks of
  // waiting.
  EXPECT_EQ(sim.PerformanceCounter() - before, 40 * 100);
  sim.CloseDevice(device);

  device = Open();
  std::uint32_t read = 0;
  // Read without positioning first: the new handle begins at offset 0 although the arm is still at
  // cylinder 250.
  ASSERT_TRUE(sim.ReadDevice(device, buffer.data(), 512, &read));
  EXPECT_EQ(read, 512u);
  EXPECT_EQ(sim.reads().back().offset, 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[511], 0);
  // The first byte past the request must keep its fill, which shows the read wrote 512 bytes and
  // no more.
  EXPECT_EQ(buffer[512], 0xAB);
  sim.CloseDevice(device);
  EXPECT_EQ(sim.OpenHandleCount(), 0);
}

TEST_F(SimulatedPlatformTest, ReadCapacityAnswersTheLastBlockAddress) {
  struct Case {
    std::uint64_t sectors;
    std::optional<std::uint32_t> inModel;
    std::optional<std::uint32_t> setLater;
    std::uint32_t expected;
  };
  // A disk of 2^32 sectors truly ends at 0xFFFFFFFF, while one twice as large only saturates
  // there. An address given in the model overrides the size, and one set later overrides the
  // model.
  const Case cases[] = {
      {1000, {}, {}, 999},
      {4294967296ull, {}, {}, 0xFFFFFFFF},
      {8589934592ull, {}, {}, 0xFFFFFFFF},
      {1000, 0xFFFFFFFF, {}, 0xFFFFFFFF},
      {1000, 0, {}, 0},
      {1000, 5, 0xFFFFFFFF, 0xFFFFFFFF},
      {1000, {}, 0, 0},
  };
  for (const Case& c : cases) {
    DriveModel model = FlatDisk(c.sectors);
    model.lastBlockAddress = c.inModel;
    // Replacing the drive also drops an address set later: the last row sets 0, yet the rotating
    // disk added after the loop answers from its zones.
    ASSERT_TRUE(sim.AddDrive(0, model));
    // Tests whether a value is present, so an address of 0 is still set.
    if (c.setLater) sim.SetLastBlockAddress(0, c.setLater);
    const DeviceHandle device = Open(0, kAccessRead | kAccessWrite);
    CapacityRequest request;
    // Starts at a value no row expects, so a result that was never written would show.
    std::uint32_t lastBlock = 1;
    ASSERT_TRUE(ReadCapacity(device, &lastBlock, &request)) << c.sectors;
    EXPECT_EQ(lastBlock, c.expected) << c.sectors;
    sim.CloseDevice(device);
  }
  // The rotating model's capacity is its zones'.
  ASSERT_TRUE(sim.AddDrive(0, SmallTestDisk()));
  const DeviceHandle device = Open(0, kAccessRead | kAccessWrite);
  CapacityRequest request;
  std::uint32_t lastBlock = 0;
  ASSERT_TRUE(ReadCapacity(device, &lastBlock, &request));
  // Zone 0 holds 400 x 2 x 1000 sectors and zone 1 400 x 2 x 500, together 1,200,000; the last
  // address is one less.
  EXPECT_EQ(lastBlock, 1199999u);
  sim.CloseDevice(device);
}

// A disk beyond 2 TiB or with 4096-byte blocks shows it in every answer:
// READ CAPACITY(10) saturates, (16) and the length query tell the whole size,
// reads must be whole blocks at block boundaries.
TEST_F(SimulatedPlatformTest, LargeDisksAndLargeBlocksInEveryAnswer) {
  struct Case {
    std::uint64_t sectors;
    std::uint32_t blockBytes;
    std::uint32_t last10;
    std::uint64_t last16;
  };
  // Sizes are in 512-byte sectors and answers in blocks. 8007 sectors make 1000 whole blocks of
  // 4096 bytes, so the last is 999; 2^36 + 8 sectors make 2^33 + 1 blocks, so the last is 2^33.
  const Case cases[] = {
      {(1ull << 33) + 16, 512, 0xFFFFFFFF, (1ull << 33) + 15},
      {8000 + 7, 4096, 999, 999},  // a partial block does not count
      {(1ull << 36) + 8, 4096, 0xFFFFFFFF, (1ull << 33)},
  };
  for (const Case& c : cases) {
    DriveModel model = FlatDisk(c.sectors);
    model.logicalBlockBytes = c.blockBytes;
    ASSERT_TRUE(sim.AddDrive(0, model));
    const DeviceHandle device = Open(0, kAccessRead | kAccessWrite);
    CapacityRequest ten;
    std::uint32_t returned = 0;
    // Sent directly and not through ReadCapacity, which expects 512-byte blocks.
    ASSERT_TRUE(sim.SendCommand(device, ten.command));
    EXPECT_EQ(ten.BigEndianAt(0), c.last10) << c.sectors;
    EXPECT_EQ(ten.BigEndianAt(4), c.blockBytes) << c.sectors;

    CapacityRequest sixteen(true);
    ASSERT_TRUE(sim.SendCommand(device, sixteen.command));
    EXPECT_EQ(sixteen.command.status, kStatusGood);
    EXPECT_EQ(sixteen.command.residual, 0u);
    // The first half is widened to 64 bits before the shift, because shifting a 32-bit value by 32
    // is undefined.
    EXPECT_EQ(std::uint64_t{sixteen.BigEndianAt(0)} << 32 | sixteen.BigEndianAt(4),
              c.last16) << c.sectors;
    EXPECT_EQ(sixteen.BigEndianAt(8), c.blockBytes) << c.sectors;

    unsigned char length[8] = {};
    ASSERT_TRUE(sim.DeviceControl(device, kControlDiskLengthInfo, nullptr, 0,
                                  length, sizeof length, &returned));
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, length, sizeof bytes);
    // The length counts every sector, including those of a partial block: 8007 x 512 bytes,
    // although the capacity commands count only 1000 blocks.
    EXPECT_EQ(bytes, c.sectors * 512) << c.sectors;
    // One byte short of the 64-bit length, which must fail and not be cut off.
    EXPECT_FALSE(sim.DeviceControl(device, kControlDiskLengthInfo, nullptr, 0,
                                   length, 7, &returned));
    EXPECT_EQ(sim.LastError(), kErrorInsufficientBuffer);

    EXPECT_TRUE(ReadAt(device, c.blockBytes, c.blockBytes)) << c.sectors;
    // Offset 512 lies inside the first 4096-byte block, so the start is refused there. The next
    // read starts on a boundary but covers only part of such a block.
    EXPECT_EQ(ReadAt(device, 512, c.blockBytes), c.blockBytes == 512);
    EXPECT_EQ(ReadAt(device, 0, 512), c.blockBytes == 512);
    sim.CloseDevice(device);
  }
}

TEST_F(SimulatedPlatformTest, ACheckConditionCarriesSenseAndNoData) {
  ASSERT_TRUE(sim.AddDrive(0, FlatDisk(1000)));
  sim.AnswerCheckCondition(0, true);
  const DeviceHandle device = Open(0, kAccessRead | kAccessWrite);
  CapacityRequest request;
  ASSERT_TRUE(sim.SendCommand(device, request.command));
  EXPECT_EQ(request.command.status, 0x02);    // CHECK CONDITION
  EXPECT_EQ(request.command.residual, 8u);    // nothing transferred
  // Fixed-format sense, in which byte 2 carries the sense key.
  EXPECT_EQ(request.command.sense[0], 0x70);
  EXPECT_EQ(request.command.sense[2], 0x06);  // UNIT ATTENTION
  // The reply stays zero, so code that ignored the status would take it for a disk whose last
  // block is 0.
  EXPECT_EQ(request.BigEndianAt(0), 0u);
  sim.AnswerCheckCondition(0, false);
  CapacityRequest again;
  std::uint32_t lastBlock = 0;
  EXPECT_TRUE(ReadCapacity(device, &lastBlock, &again));
  EXPECT_EQ(lastBlock, 999u);
  sim.CloseDevice(device);
}

TEST_F(SimulatedPlatformTest, PassThroughRefusesWhatAPortDriverRefuses) {
  ASSERT_TRUE(sim.AddDrive(0, FlatDisk(1000)));
  struct Case {
    const char* what;
    bool readOnlyHandle;
    // Alters one thing in an otherwise valid request, so each refusal has a single cause.
    void (*change)(DeviceCommand&);
    std::uint32_t error;
  };
  // Commands that could change the disk are denied (0x2A is WRITE(10)), while a harmless but
  // unanswered one, TEST UNIT READY (0x00), is reported as not supported. Four bytes are too few
  // for the 8-byte capacity reply.
  const Case cases[] = {
      {"handle without write access", true, [](DeviceCommand&) {},
       kErrorAccessDenied},
      {"data out of no direction", false,
       [](DeviceCommand& c) { c.direction = CommandDirection::kNone; },
       kErrorAccessDenied},
      {"a command that writes", false, [](DeviceCommand& c) { c.block[0] = 0x2A; },
       kErrorAccessDenied},
      {"another read-only command", false,
       [](DeviceCommand& c) { c.block[0] = 0x00; }, kErrorNotSupported},
      {"too short for its answer", false, [](DeviceCommand& c) { c.dataBytes = 4; },
       kErrorInvalidParameter},
  };
  for (const Case& c : cases) {
    const DeviceHandle device =
        Open(0, c.readOnlyHandle ? kAccessRead : kAccessRead | kAccessWrite);
    CapacityRequest request;
    c.change(request.command);
    std::uint32_t lastBlock = 0;
    EXPECT_FALSE(ReadCapacity(device, &lastBlock, &request)) << c.what;
    EXPECT_EQ(sim.LastError(), c.error) << c.what;
    sim.CloseDevice(device);
  }
}

// A reset drive answers UNIT ATTENTION to as many commands as it was told,
// INQUIRY excepted, then as before.
TEST_F(SimulatedPlatformTest, PendingUnitAttentionsAnswerTheNextCommands) {
  DriveModel model = FlatDisk(1000);
  model.unitAttentions = 2;
  ASSERT_TRUE(sim.AddDrive(0, model));
  const DeviceHandle device = Open(0, kAccessRead | kAccessWrite);
  unsigned char page[64];
  // An INQUIRY for a vital product data page: bit 0 of byte 1 asks for one, and byte 4 gives the
  // room for the reply.
  DeviceCommand inquiry;
  inquiry.blockLength = 6;
  inquiry.block[0] = 0x12;
  inquiry.block[1] = 0x01;
  inquiry.block[4] = sizeof page;
  inquiry.direction = CommandDirection::kFromDevice;
  inquiry.data = page;
  inquiry.dataBytes = sizeof page;
  ASSERT_TRUE(sim.SendCommand(device, inquiry));
  EXPECT_EQ(inquiry.status, kStatusGood);
  // Both attentions are still pending here, so the INQUIRY above used up neither.
  for (int i = 0; i < 2; ++i) {
    CapacityRequest request;
    ASSERT_TRUE(sim.SendCommand(device, request.command));
    EXPECT_EQ(request.command.status, kStatusCheckCondition) << i;
    EXPECT_EQ(request.command.sense[2], 0x06) << i;
    // Additional sense code 0x29 stands for a power-on or reset.
    EXPECT_EQ(request.command.sense[12], 0x29) << i;
  }
  CapacityRequest request;
  std::uint32_t lastBlock = 0;
  EXPECT_TRUE(ReadCapacity(device, &lastBlock, &request));
  EXPECT_EQ(lastBlock, 999u);
  sim.CloseDevice(device);
}

TEST_F(SimulatedPlatformTest, OpenFailsForMissingDrivesOtherNamesAndOnDemand) {
  ASSERT_TRUE(sim.AddDrive(0, FlatDisk(1000)));
  EXPECT_EQ(Open(1), kInvalidDevice);
  EXPECT_EQ(sim.LastError(), kErrorFileNotFound);
  // A volume name is not a physical drive and fails just like a drive that does not exist.
  EXPECT_EQ(sim.OpenDevice("\\\\.\\C:", kAccessRead, kShareBoth, 0),
            kInvalidDevice);
  EXPECT_EQ(sim.LastError(), kErrorFileNotFound);
  // The name matches in any case, and a handle can be opened with no access rights at all.
  const DeviceHandle mixedCase =
      sim.OpenDevice("\\\\.\\PhysicalDrive0", 0, kShareBoth, 0);
  EXPECT_NE(mixedCase, kInvalidDevice);
  sim.CloseDevice(mixedCase);

  // Without a code the open fails as file not found; a second call replaces the code, and nullopt
  // lifts the fault.
  sim.FailOpen(0);
  EXPECT_EQ(Open(0), kInvalidDevice);
  EXPECT_EQ(sim.LastError(), kErrorFileNotFound);
  sim.FailOpen(0, kErrorAccessDenied);
  EXPECT_EQ(Open(0), kInvalidDevice);
  EXPECT_EQ(sim.LastError(), kErrorAccessDenied);
  sim.FailOpen(0, std::nullopt);
  const DeviceHandle device = Open(0);
  EXPECT_NE(device, kInvalidDevice);
  sim.CloseDevice(device);
  // Closing twice fails and leaves an error to read.
  EXPECT_FALSE(sim.CloseDevice(device));
  EXPECT_EQ(sim.LastError(), kErrorInvalidHandle);
}

TEST_F(SimulatedPlatformTest, AnArmedReadFailureHitsExactlyTheKthRead) {
  ASSERT_TRUE(sim.AddDrive(0, FlatDisk(1000)));
  const DeviceHandle device = Open();
  // A read before arming shows that the count starts when the fault is armed and not with the
  // drive's first read.
  ASSERT_TRUE(ReadAt(device, 0));
  sim.FailReadAfter(0, 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(ReadAt(device, 512 * i)) << i;
  const std::int64_t before = sim.PerformanceCounter();
  EXPECT_FALSE(ReadAt(device, 512 * 3));
  EXPECT_EQ(sim.LastError(), kErrorReadFault);
  // A failed read costs no virtual time.
  EXPECT_EQ(sim.PerformanceCounter(), before);
  EXPECT_TRUE(ReadAt(device, 512 * 4));
  // One read before arming, three allowed and one after the fault make 5; the failed read is not
  // counted.
  EXPECT_EQ(sim.ReadIndex(0), 5u);
  sim.CloseDevice(device);
}

TEST_F(SimulatedPlatformTest, ControlFaultsFailWithTheirCodes) {
  ASSERT_TRUE(sim.AddDrive(0, FlatDisk(1000)));
  const DeviceHandle device = Open(0, kAccessRead | kAccessWrite);
  CapacityRequest request;
  std::uint32_t lastBlock = 0;
  // Pass-through, length and property faults are set separately, each with its own code. This one
  // falls back to invalid function when none is given.
  sim.FailPassThrough(0);
  EXPECT_FALSE(ReadCapacity(device, &lastBlock, &request));
  EXPECT_EQ(sim.LastError(), kErrorInvalidFunction);
  sim.FailPassThrough(0, 1117);
  EXPECT_FALSE(ReadCapacity(device, &lastBlock, &request));
  EXPECT_EQ(sim.LastError(), 1117u);
  unsigned char length[8];
  std::uint32_t lengthReturned = 0;
  sim.FailLengthQuery(0, kErrorNotSupported);
  EXPECT_FALSE(sim.DeviceControl(device, kControlDiskLengthInfo, nullptr, 0,
                                 length, sizeof length, &lengthReturned));
  EXPECT_EQ(sim.LastError(), kErrorNotSupported);

  unsigned char query[12] = {};
  unsigned char descriptor[1040] = {};
  std::uint32_t returned = 0;
  sim.FailPropertyQuery(0, kErrorNotSupported);
  EXPECT_FALSE(sim.DeviceControl(device, kControlStorageQueryProperty, query,
                                 12, descriptor, 1040, &returned));
  EXPECT_EQ(sim.LastError(), kErrorNotSupported);
  // An unknown control code has its own error, even while the property fault is armed.
  EXPECT_FALSE(
      sim.DeviceControl(device, 0x12345, query, 12, descriptor, 1040, &returned));
  EXPECT_EQ(sim.LastError(), kErrorInvalidFunction);
  sim.CloseDevice(device);

  sim.FailAllocations(true);
  EXPECT_EQ(sim.AllocatePages(4096), nullptr);
  EXPECT_EQ(sim.LastError(), kErrorNotEnoughMemory);
  sim.FailAllocations(false);
  void* pages = sim.AllocatePages(4096);
  EXPECT_NE(pages, nullptr);
  sim.FreePages(pages);
}

TEST_F(SimulatedPlatformTest, ReadsStopAtTheEndAndWantWholeSectors) {
  ASSERT_TRUE(sim.AddDrive(0, FlatDisk(1000)));
  const DeviceHandle device = Open();
  struct Case {
    std::int64_t offset;
    std::uint32_t bytes;
    std::uint32_t error;  // 0: the read succeeds
  };
  // The second row ends exactly at the last sector and succeeds. The fourth starts inside the disk
  // but runs past its end, and fails instead of returning the part that exists.
  const Case cases[] = {
      {999 * 512, 512, 0},
      {998 * 512, 1024, 0},
      {1000 * 512, 512, kErrorSectorNotFound},
      {999 * 512, 1024, kErrorSectorNotFound},
      {1ll << 40, 512, kErrorSectorNotFound},
      {100, 512, kErrorInvalidParameter},
      {0, 100, kErrorInvalidParameter},
  };
  for (const Case& c : cases) {
    const bool ok = ReadAt(device, c.offset, c.bytes);
    EXPECT_EQ(ok, c.error == 0) << c.offset << " " << c.bytes;
    if (!ok) {
      EXPECT_EQ(sim.LastError(), c.error) << c.offset << " " << c.bytes;
    }
  }
  const DeviceHandle queryOnly =
      sim.OpenDevice("\\\\.\\PHYSICALDRIVE0", 0, kShareBoth, 0);
  std::uint32_t read = 0;
  // Opening without access rights works, but reading needs read access.
  EXPECT_FALSE(sim.ReadDevice(queryOnly, buffer.data(), 512, &read));
  EXPECT_EQ(sim.LastError(), kErrorAccessDenied);
  sim.CloseDevice(queryOnly);
  sim.CloseDevice(device);
}

TEST_F(SimulatedPlatformTest, PositionsCarryHighHalvesAndRefuseNegativeOffsets) {
  ASSERT_TRUE(sim.AddDrive(0, FlatDisk(1ull << 31)));  // 1 TiB
  sim.SetRecording(true);
  const DeviceHandle device = Open();
  // Beyond 32 bits on purpose: if the high half were lost, the read would land at 1 GiB + 512.
  const std::int64_t above4GiB = (5ll << 30) + 512;
  ASSERT_TRUE(ReadAt(device, above4GiB));
  EXPECT_EQ(sim.reads().back().offset, above4GiB);

  // High half -1 with low half 0 means -4 GiB. Without a high half, as in the second attempt, the
  // low half is the whole signed offset.
  std::int32_t high = -1;
  EXPECT_FALSE(sim.SetDevicePosition(device, 0, &high));
  EXPECT_EQ(sim.LastError(), kErrorNegativeSeek);
  EXPECT_FALSE(sim.SetDevicePosition(device, -512, nullptr));
  std::uint32_t read = 0;
  ASSERT_TRUE(sim.ReadDevice(device, buffer.data(), 512, &read));
  // Refused moves leave the position alone, so this read continues right where the last successful
  // one ended.
  EXPECT_EQ(sim.reads().back().offset, above4GiB + 512);
  sim.CloseDevice(device);
}

TEST_F(SimulatedPlatformTest, OpensHonourTheShareModesOfOpenHandles) {
  ASSERT_TRUE(sim.AddDrive(0, FlatDisk(1000)));
  sim.SetRecording(true);
  // This handle lets others read but not write, so the next open fails for asking write access,
  // while a reader is accepted.
  const DeviceHandle exclusive = Open(0, kAccessRead, kShareRead);
  EXPECT_EQ(Open(0, kAccessRead | kAccessWrite), kInvalidDevice);
  EXPECT_EQ(sim.LastError(), kErrorSharingViolation);
  const DeviceHandle reader = Open(0, kAccessRead, kShareBoth);
  EXPECT_NE(reader, kInvalidDevice);
  sim.CloseDevice(exclusive);
  // The reader is still open but shares writing, so only closing the first handle was needed.
  const DeviceHandle writer = Open(0, kAccessRead | kAccessWrite);
  EXPECT_NE(writer, kInvalidDevice);
  sim.CloseDevice(writer);
  sim.CloseDevice(reader);

  // Failed opens are recorded too: index 1 is the refused one. The count is asserted first because
  // the lines below index into the list.
  ASSERT_EQ(sim.opens().size(), 4u);
  EXPECT_EQ(sim.opens()[1].access, kAccessRead | kAccessWrite);
  EXPECT_EQ(sim.opens()[1].share, kShareBoth);
  EXPECT_EQ(sim.opens()[1].flags, kUnbuffered);
  EXPECT_EQ(sim.opens()[1].path, "\\\\.\\PHYSICALDRIVE0");
  EXPECT_FALSE(sim.opens()[1].ok);
  EXPECT_TRUE(sim.opens()[3].ok);
}

TEST_F(SimulatedPlatformTest, ReplacingADriveInvalidatesItsHandles) {
  ASSERT_TRUE(sim.AddDrive(0, FlatDisk(1000)));
  const DeviceHandle device = Open();
  ASSERT_TRUE(sim.AddDrive(0, FlatDisk(2000)));
  EXPECT_FALSE(ReadAt(device, 0));
  EXPECT_EQ(sim.LastError(), kErrorInvalidHandle);
  // The old handle no longer counts as open, though it was never closed.
  EXPECT_EQ(sim.OpenHandleCount(), 0);
  EXPECT_FALSE(sim.AddDrive(1, FlatDisk(0)));
  EXPECT_EQ(Open(1), kInvalidDevice);
}

TEST_F(SimulatedPlatformTest, PropertyQueryAnswersTheIdentityOrRawBytes) {
  DriveModel model = FlatDisk(1000);
  model.identity = {"ACME    ", "FD-2000", "1.0", "  9QX04R2T  ", kBusTypeUsb};
  ASSERT_TRUE(sim.AddDrive(0, model));
  const DeviceHandle device = sim.OpenDevice("\\\\.\\PhysicalDrive0",
                                             kAccessRead, kShareBoth, 0);
  // All zeros asks for property 0, the device descriptor, as a standard query.
  unsigned char query[12] = {};
  unsigned char out[1040] = {};
  std::uint32_t returned = 0;
  ASSERT_TRUE(sim.DeviceControl(device, kControlStorageQueryProperty, query, 12,
                                out, 1040, &returned));
  unsigned char expected[1040] = {};
  // The answer must match what BuildStorageDescriptor writes for the same identity, in length and
  // in content.
  const std::uint32_t built = BuildStorageDescriptor(model.identity, expected, 1040);
  EXPECT_EQ(returned, built);
  EXPECT_EQ(std::memcmp(out, expected, built), 0);

  const std::vector<std::uint8_t> raw = {0x28, 0, 0, 0, 0x10, 0x04, 0, 0, 1, 2};
  sim.SetRawDescriptor(0, raw);
  // Refilled so that the byte just after the raw answer shows whether more was written than was
  // returned.
  std::memset(out, 0xEE, sizeof out);
  ASSERT_TRUE(sim.DeviceControl(device, kControlStorageQueryProperty, query, 12,
                                out, 1040, &returned));
  EXPECT_EQ(returned, raw.size());
  EXPECT_EQ(std::memcmp(out, raw.data(), raw.size()), 0);
  EXPECT_EQ(out[raw.size()], 0xEE);

  query[0] = 1;  // another property
  EXPECT_FALSE(sim.DeviceControl(device, kControlStorageQueryProperty, query,
                                 12, out, 1040, &returned));
  EXPECT_EQ(sim.LastError(), kErrorNotSupported);
  sim.CloseDevice(device);
}

TEST_F(SimulatedPlatformTest, ScriptedReadsTakeExactlyTheirScriptedTicks) {
  // The script gets the read's index and offset and returns its ticks. The three reads below take
  // 0, 1000 + 10 and 2000 + 100.
  sim.AddScriptedDrive(0, 100000, [](std::uint64_t i, std::int64_t offset) {
    return static_cast<std::int64_t>(i * 1000) + offset / 512;
  });
  const DeviceHandle device = Open();
  const std::int64_t offsets[] = {0, 5120, 51200};
  for (std::uint64_t i = 0; i < 3; ++i) {
    const std::int64_t before = sim.PerformanceCounter();
    ASSERT_TRUE(ReadAt(device, offsets[i]));
    EXPECT_EQ(sim.PerformanceCounter() - before,
              static_cast<std::int64_t>(i * 1000) + offsets[i] / 512);
  }
  // Back at index 0, the read at offset 512 takes 0 + 1 tick; without the reset it would be index
  // 3 and take 3001.
  sim.ResetReadIndex(0);
  const std::int64_t before = sim.PerformanceCounter();
  ASSERT_TRUE(ReadAt(device, 512));
  EXPECT_EQ(sim.PerformanceCounter() - before, 1);
  sim.CloseDevice(device);

  const ReadScript repeating = RepeatIntervals({5, 7, 9});
  EXPECT_EQ(repeating(0, 0), 5);
  // The list starts over after its end: index 4 of three entries is entry 1.
  EXPECT_EQ(repeating(4, 0), 7);
}

TEST_F(SimulatedPlatformTest, FlatLatencyReadsCostTheSameAnywhere) {
  ASSERT_TRUE(sim.AddDrive(0, FlatDisk(1ull << 30)));
  const DeviceHandle device = Open();
  std::vector<std::int64_t> ticks;
  // Start, middle and end of the disk in mixed order, which would show any cost that grows with
  // distance.
  for (std::int64_t lba : {0ll, 1ll << 29, 7ll, (1ll << 30) - 1, 8ll}) {
    const std::int64_t before = sim.PerformanceCounter();
    ASSERT_TRUE(ReadAt(device, lba * 512));
    ticks.push_back(sim.PerformanceCounter() - before);
    EXPECT_GE(ticks.back(), 850);  // 70 + 20 - 5 us
    EXPECT_LE(ticks.back(), 950);
  }
  EXPECT_NE(ticks[0], ticks[1]);  // jittered
  // A flat-latency drive has no arm or platter, so there are no mechanics to return.
  EXPECT_EQ(sim.Mechanics(0), nullptr);
  sim.CloseDevice(device);
}

TEST_F(SimulatedPlatformTest, OtherClocksFollowVirtualTimeAtTheirOwnRates) {
  ClockSettings clocks;
  clocks.counterStart = 1000;
  // 256 ms before the 32-bit counter wraps. At rate 0.8 the 12 s count as 9600 ms, so it ends at
  // 9344.
  clocks.tickStart = 0xFFFFFF00u;
  clocks.tickRate = 0.8;
  clocks.multimediaStart = 5;
  clocks.systemStart = {2024, 2, 4, 28, 23, 59, 59, 500};
  clocks.systemRate = 1.2;
  sim.SetClocks(clocks);
  sim.AdvanceTime(120000000);  // 12 s
  // Time does not run backwards: the negative step is ignored, as the counter below shows.
  sim.AdvanceTime(-5);
  EXPECT_EQ(sim.PerformanceCounter(), 120001000);
  EXPECT_EQ(sim.TickCount(), 0xFFFFFF00u + 9600);  // wrapped
  EXPECT_EQ(sim.MultimediaTime(), 12005u);
  // The system clock runs at 1.2, so 23:59:59.500 plus 14.4 s is 00:00:13.900 the next day, which
  // in a leap year is 29 February.
  const SystemTime now = sim.CurrentSystemTime();  // 14.4 s later
  EXPECT_EQ(now.month, 2);
  EXPECT_EQ(now.day, 29);
  EXPECT_EQ(now.dayOfWeek, 4);
  EXPECT_EQ(now.hour, 0);
  EXPECT_EQ(now.second, 13);
  EXPECT_EQ(now.milliseconds, 900);

  std::uint64_t fileTime = 0;
  EXPECT_TRUE(sim.SystemTimeToFileTime(now, &fileTime));
  // 2023 is not a leap year, so 29 February is refused and not carried into March.
  EXPECT_FALSE(sim.SystemTimeToFileTime({2023, 2, 0, 29, 0, 0, 0, 0}, &fileTime));
}

TEST_F(SimulatedPlatformTest, VersionBlockRoundTripsOrIsMissing) {
  char path[64];
  // The returned length leaves out the terminating null.
  EXPECT_EQ(sim.ModuleFileName(path, sizeof path), 26u);
  EXPECT_STREQ(path, "C:\\Quenvarix\\Quenvarix.exe");
  // Size 0 means that there is no version block, the state before SetFileVersion.
  EXPECT_EQ(sim.FileVersionInfoSize(path), 0u);

  sim.SetFileVersion(0x0001000200030004ull);
  const std::uint32_t size = sim.FileVersionInfoSize(path);
  ASSERT_GT(size, 0u);
  std::vector<unsigned char> block(size);
  ASSERT_TRUE(sim.FileVersionInfo(path, size, block.data()));
  std::uint32_t ms = 0;
  std::uint32_t ls = 0;
  ASSERT_TRUE(sim.QueryFixedFileVersion(block.data(), &ms, &ls));
  // The 64-bit version is split into two halves with two 16-bit parts each, so this one reads 1.2
  // and 3.4.
  EXPECT_EQ(ms, 0x00010002u);
  EXPECT_EQ(ls, 0x00030004u);
  // The version belongs to the module's own path, so another file has none.
  EXPECT_EQ(sim.FileVersionInfoSize("C:\\other.exe"), 0u);
  // Spoiling the first byte shows that the query checks the block before taking numbers from it.
  block[0] = 'X';
  EXPECT_FALSE(sim.QueryFixedFileVersion(block.data(), &ms, &ls));

  char shortBuffer[5];
  // The path is cut to fit: 4 characters and the terminating null fill the 5 bytes.
  EXPECT_EQ(sim.ModuleFileName(shortBuffer, sizeof shortBuffer), 4u);
  EXPECT_STREQ(shortBuffer, "C:\\Q");
  sim.SetModulePath("");
  EXPECT_EQ(sim.ModuleFileName(path, sizeof path), 0u);
}

TEST_F(SimulatedPlatformTest, PagesAreAlignedZeroedAndCounted) {
  auto* pages = static_cast<unsigned char*>(sim.AllocatePages(4194304));
  ASSERT_NE(pages, nullptr);
  // Unbuffered reads need an aligned buffer, and a page boundary meets that.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pages) % 4096, 0u);
  EXPECT_EQ(pages[0], 0);
  EXPECT_EQ(pages[4194303], 0);
  EXPECT_EQ(sim.LiveAllocationCount(), 1);
  sim.FreePages(pages);
  EXPECT_EQ(sim.LiveAllocationCount(), 0);
}

TEST_F(SimulatedPlatformTest, LastErrorBelongsToTheCallingThread) {
  EXPECT_EQ(Open(4), kInvalidDevice);
  std::thread other([this] {
    // Fails in the second thread with a different error on the same simulator, so a shared error
    // value would overwrite the one from the open above.
    sim.CloseDevice(12345);
    EXPECT_EQ(sim.LastError(), kErrorInvalidHandle);
  });
  // Joined before the check, so the other thread's failure has certainly happened by then.
  other.join();
  EXPECT_EQ(sim.LastError(), kErrorFileNotFound);
}

}  // namespace
}  // namespace qv::sim
