// The drive's rotation report on Linux: the SCSI commands through SG_IO, the
// allow-list that lets IDENTIFY DEVICE and no other ATA command through ATA
// PASS-THROUGH (16), and the block layer's rotational flag as the
// seek-penalty property for disks without SCSI.
#include <scsi/sg.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "drive/reported_rotation.h"
#include "drive/rotation_requests.h"
#include "platform/byte_order.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/scsi_pass_through.h"
#include "tests/platform/linux_fake_sysfs.h"
#include "tests/platform/linux_fake_system_calls.h"
#include "tests/support/platform_override.h"

namespace qv {
namespace {

constexpr int kFd = 77;  // never opened: every call on it is answered here

// A SCSI disk at 7200 rpm: TEST UNIT READY, pages 00h and B1h and IDENTIFY
// answer, everything else ends in CHECK CONDITION.
int AnswerAsDisk(sg_io_hdr_t& io, std::uint16_t rate) {
  // The buffer and the residual are filled in as the kernel would do it; TEST UNIT READY moves no
  // data, so no branch may touch `data` for it.
  auto* data = static_cast<unsigned char*>(io.dxferp);
  io.status = 0;
  io.resid = 0;
  if (io.cmdp[0] == 0x12 && io.cmdp[1] == 1 && io.cmdp[2] == 0x00) {
    // A 4-byte header whose last byte gives the list length 2, then the supported pages 00h and
    // B1h. The rest of the buffer is zeroed and counted as residual: a 64-byte request gets a
    // residual of 58.
    const unsigned char pages[] = {0, 0, 0, 2, 0x00, 0xB1};
    std::memset(data, 0, io.dxfer_len);
    std::memcpy(data, pages, sizeof pages);
    io.resid = static_cast<int>(io.dxfer_len - sizeof pages);
  } else if (io.cmdp[0] == 0x12 && io.cmdp[2] == 0xB1) {
    std::memset(data, 0, io.dxfer_len);
    data[1] = 0xB1;
    data[3] = 0x3C;
    // The page holds the rate big-endian in bytes 4 and 5, so 7200 (0x1C20) is stored as 0x1C,
    // 0x20.
    data[4] = static_cast<unsigned char>(rate >> 8);
    data[5] = static_cast<unsigned char>(rate);
  } else if (io.cmdp[0] == 0x85) {
    std::memset(data, 0, io.dxfer_len);
    // IDENTIFY data is made of little-endian 16-bit words; the rate is word 217, hence byte 2 *
    // 217 = 434.
    StoreLe16(data + 434, rate);
  } else if (io.cmdp[0] != 0x00) {
    // TEST UNIT READY is opcode 0x00 and keeps the GOOD status set at the top. A standard INQUIRY
    // ends up here, with the whole length as residual.
    io.status = 0x02;
    io.resid = static_cast<int>(io.dxfer_len);
  }
  return 0;
}

// Routes SG_IO to AnswerAsDisk and keeps a copy of each command block and direction. The handler
// captures `this`, so the object must stay where it was built; it reads `speaksScsi` and `rate` at
// call time, so a test may change them between commands.
struct FakeDisk {
  FakeSystemCalls calls;
  std::vector<std::vector<unsigned char>> cdbs;
  std::vector<int> directions;
  bool speaksScsi = true;
  std::uint16_t rate = 7200;

  FakeDisk() {
    calls.ioctl = [this](int, unsigned long request, void* argument) {
      if (request != SG_IO) return errno = ENOTTY, -1;
      auto& io = *static_cast<sg_io_hdr_t*>(argument);
      cdbs.emplace_back(io.cmdp, io.cmdp + io.cmd_len);
      directions.push_back(io.dxfer_direction);
      // Recorded before this refusal, so `cdbs` shows what was sent even when the disk does not
      // speak SCSI.
      if (!speaksScsi) return errno = ENOTTY, -1;
      return AnswerAsDisk(io, rate);
    };
  }
};

TEST(LinuxRotation, PageAndIdentifyTravelThroughSgIo) {
  FakeDisk disk;
  unsigned char data[512];
  DeviceCommand vpd = BuildBlockCharacteristicsCommand(data);
  std::uint32_t error = 0;
  ASSERT_TRUE(ScsiPassThrough(disk.calls, kFd, vpd, &error));
  auto got = ParseBlockCharacteristicsReply(vpd);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->rpm, 7200);

  // 0x3A98 is 15000. A rate different from the first shows that the second result comes from the
  // IDENTIFY reply and not from page data left in the shared buffer.
  disk.rate = 0x3A98;
  DeviceCommand ata = BuildAtaIdentifyCommand(data, CommandRoute::kScsi);
  ASSERT_TRUE(ScsiPassThrough(disk.calls, kFd, ata, &error));
  got = ParseAtaIdentifyReply(ata);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->rpm, 15000);
  EXPECT_EQ(got->source, kSourceAtaIdentify);
  ASSERT_EQ(disk.cdbs.size(), 2u);
  EXPECT_EQ(disk.cdbs[1].size(), 16u);
  EXPECT_EQ(disk.cdbs[1][14], 0xEC);
  EXPECT_EQ(disk.directions, (std::vector<int>{SG_DXFER_FROM_DEV, SG_DXFER_FROM_DEV}));
}

// ATA PASS-THROUGH carries any ATA command; only IDENTIFY DEVICE as PIO
// data-in reaches the device, and nothing that writes.
TEST(LinuxRotation, AllowListRefusesEveryOtherAtaCommand) {
  // Each case spoils one valid IDENTIFY request. Byte 1 carries the protocol shifted left by one
  // (3 non-data, 5 PIO data-out, 6 DMA). In byte 2, 0x08 is the from-device direction and the low
  // two bits say where the length is, so 0x06 turns the direction round and 0x08 alone means no
  // data.
  const struct {
    const char* what;
    void (*change)(DeviceCommand& c);
  } cases[] = {
      {"WRITE DMA", [](DeviceCommand& c) { c.block[1] = 6 << 1; c.block[14] = 0xCA; }},
      {"WRITE SECTORS, PIO data-out",
       [](DeviceCommand& c) { c.block[1] = 5 << 1; c.block[2] = 0x06; c.block[14] = 0x30; }},
      {"SET FEATURES, non-data",
       [](DeviceCommand& c) { c.block[1] = 3 << 1; c.block[2] = 0; c.block[4] = 0x02; c.block[14] = 0xEF; }},
      {"SECURITY ERASE UNIT", [](DeviceCommand& c) { c.block[14] = 0xF4; }},
      {"READ SECTORS: a read, but not IDENTIFY", [](DeviceCommand& c) { c.block[14] = 0x20; }},
      {"IDENTIFY as PIO data-out", [](DeviceCommand& c) { c.block[1] = 5 << 1; }},
      {"IDENTIFY as DMA", [](DeviceCommand& c) { c.block[1] = 6 << 1; }},
      {"IDENTIFY towards the device (T_DIR 0)", [](DeviceCommand& c) { c.block[2] = 0x06; }},
      {"IDENTIFY without a data phase", [](DeviceCommand& c) { c.block[2] = 0x08; }},
      {"IDENTIFY with data to the device", [](DeviceCommand& c) { c.direction = CommandDirection::kNone; }},
      {"IDENTIFY in a 12-byte block", [](DeviceCommand& c) { c.blockLength = 12; }},
      {"ATA PASS-THROUGH (12)", [](DeviceCommand& c) { c.block[0] = 0xA1; c.blockLength = 12; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDisk disk;
    unsigned char data[512];
    DeviceCommand request = BuildAtaIdentifyCommand(data, CommandRoute::kScsi);
    c.change(request);
    std::uint32_t error = 0;
    EXPECT_FALSE(ScsiPassThrough(disk.calls, kFd, request, &error));
    EXPECT_EQ(error, kErrorAccessDenied);
    // The error alone would not show where the refusal happened; an empty record shows that it
    // came before SG_IO.
    EXPECT_TRUE(disk.cdbs.empty());
  }
}

// Sets up four disks whose sysfs paths tell a SCSI disk (sda) from an NVMe, a virtual and a virtio
// one. `disk` answers the ioctls for whichever of them is queried.
class LinuxRotationReport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sysfs.ok());
    sysfs.AddDisk("nvme0n1", "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0",
                  {{"queue/rotational", "0\n"}});
    sysfs.AddDisk("sda",
                  "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block",
                  {{"queue/rotational", "1\n"}});
    sysfs.AddDisk("ublkb0", "virtual/block", {{"queue/rotational", "0\n"}});
    sysfs.AddDisk("vda", "pci0000:00/0000:00:02.0/virtio1",
                  {{"queue/rotational", "1\n"}});
  }

  // The platform is built after the test has adjusted `disk`. The override is declared after the
  // platform so that it is destroyed first and does not outlast it.
  ReportedRotation Query(int drive) {
    LinuxPlatform platform(sysfs.Options(&disk.calls));
    PlatformOverride use(platform);
    return QueryReportedRotation(drive);
  }

  FakeSysfs sysfs;
  FakeDisk disk;
};

// Drives are nvme0n1, sda, ublkb0, vda in that order.
TEST_F(LinuxRotationReport, ScsiDisksAnswerThePage) {
  const ReportedRotation rotation = Query(1);
  EXPECT_EQ(rotation.kind, ReportedRotation::Kind::kRate);
  EXPECT_EQ(rotation.rpm, 7200);
  EXPECT_EQ(rotation.source, kSourceVpdPage);
}

// A SCSI disk without page and IDENTIFY: the kernel's flag would only be
// its default, so it is not taken for the drive's word.
TEST_F(LinuxRotationReport, ScsiDisksNeverFallBackToTheFlag) {
  // With rate 0 the page and IDENTIFY still answer but give no speed. The flag of sda is 1, yet
  // the source stays the page.
  disk.rate = 0;
  const ReportedRotation rotation = Query(1);
  EXPECT_EQ(rotation.kind, ReportedRotation::Kind::kNotReported);
  EXPECT_EQ(rotation.source, kSourceVpdPage);
}

TEST_F(LinuxRotationReport, DisksWithoutScsiGiveTheRotationalFlag) {
  // SG_IO now fails with ENOTTY, which leaves the flag: 0 gives kNonRotating, while 1 gives
  // kNotReported, because a flag has no speed to offer.
  disk.speaksScsi = false;
  const struct {
    int drive;
    ReportedRotation::Kind kind;
    const char* source;
  } cases[] = {
      {0, ReportedRotation::Kind::kNonRotating, kSourceSeekPenalty},
      {2, ReportedRotation::Kind::kNoAnswer, ""},  // virtual: not a drive
      {3, ReportedRotation::Kind::kNotReported, kSourceSeekPenalty},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drive);
    const ReportedRotation rotation = Query(c.drive);
    EXPECT_EQ(rotation.kind, c.kind);
    EXPECT_EQ(rotation.source, c.source);
  }
}

TEST_F(LinuxRotationReport, SeekPenaltyPropertyIsRefusedWhereTheFlagIsNoAnswer) {
  LinuxPlatform platform(sysfs.Options(&disk.calls));
  unsigned char query[kPropertyQueryBytes];
  BuildSeekPenaltyQuery(query);
  unsigned char descriptor[12];
  std::uint32_t returned = 0;
  for (const char* path : {"\\\\.\\PHYSICALDRIVE1", "\\\\.\\PHYSICALDRIVE2"}) {
    SCOPED_TRACE(path);
    // The last character of the path picks the case: drive 1 is sda speaking SCSI, drive 2 is the
    // virtual ublkb0 with SG_IO failing.
    disk.speaksScsi = std::string(path).back() == '1';
    const DeviceHandle device = platform.OpenDevice(path, kAccessRead, 0, 0);
    ASSERT_NE(device, kInvalidDevice);
    EXPECT_FALSE(platform.DeviceControl(device, kControlStorageQueryProperty,
                                        query, sizeof query, descriptor,
                                        sizeof descriptor, &returned));
    EXPECT_EQ(platform.LastError(), kErrorNotSupported);
    platform.CloseDevice(device);
  }
}

}  // namespace
}  // namespace qv
