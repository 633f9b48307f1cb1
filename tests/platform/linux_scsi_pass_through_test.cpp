#include <linux/fs.h>
#include <scsi/sg.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "drive/physical_drive.h"
#include "platform/linux/device_identity.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/scsi_pass_through.h"
#include "platform/linux/sysfs.h"
#include "platform/linux/windows_errors.h"
#include "platform/platform.h"
#include "tests/platform/linux_fake_sysfs.h"
#include "tests/platform/linux_fake_system_calls.h"
#include "tests/support/capacity_command.h"
#include "tests/support/platform_override.h"

namespace qv {
namespace {

constexpr int kFd = 99;  // never opened: every call on it is answered here
// Copied with memcpy because `at` need not be aligned for a 32-bit read. The bytes are taken in
// host order, unlike those of the SCSI replies.
std::uint32_t GetU32(const unsigned char* at) {
  std::uint32_t value;
  std::memcpy(&value, at, 4);
  return value;
}
std::uint32_t GetU32BigEndian(const unsigned char* at) {
  // Widened before shifting: an unsigned char would become a signed int, which cannot hold 0x80 or
  // more shifted left by 24. The bytes 00 12 34 56 give 0x00123456.
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 |
         std::uint32_t{at[2]} << 8 | at[3];
}

using Request = CapacityCommandForTest;

// A device answering SG_IO through `answer` and the block layer's size
// through `sizeBytes` (negative: that fails too).
struct FakeDevice {
  FakeSystemCalls calls;
  // Headers are copied before the answer runs, so they show the request as sent. Their pointers
  // still refer to the caller's buffers, which is why the command bytes are copied out separately
  // into `cdbs`.
  std::vector<sg_io_hdr_t> requests;
  std::vector<std::vector<unsigned char>> cdbs;
  // Left empty, SG_IO fails with ENOTTY as on a device without SCSI.
  std::function<int(sg_io_hdr_t&)> answer;
  long long sizeBytes = -1;
  int blockBytes = 0;  // the block layer's logical block length; 0: unknown
  int physicalBytes = -1;  // and its physical one and alignment; -1: unknown
  int alignment = -1;
  // Zero here proves that the block layer was not asked to stand in for SCSI.
  int sizeQueries = 0;

  FakeDevice() {
    calls.ioctl = [this](int fd, unsigned long request, void* argument) {
      EXPECT_EQ(fd, kFd);
      if (request == SG_IO) {
        auto& io = *static_cast<sg_io_hdr_t*>(argument);
        requests.push_back(io);
        cdbs.emplace_back(io.cmdp, io.cmdp + io.cmd_len);
        return answer ? answer(io) : (errno = ENOTTY, -1);
      }
      if (request == BLKGETSIZE64) {
        ++sizeQueries;
        if (sizeBytes < 0) return errno = ENOTTY, -1;
        *static_cast<std::uint64_t*>(argument) =
            static_cast<std::uint64_t>(sizeBytes);
        return 0;
      }
      if (request == BLKSSZGET) {
        if (blockBytes == 0) return errno = ENOTTY, -1;
        *static_cast<int*>(argument) = blockBytes;
        return 0;
      }
      if (request == BLKPBSZGET || request == BLKALIGNOFF) {
        const int value = request == BLKPBSZGET ? physicalBytes : alignment;
        if (value < 0) return errno = ENOTTY, -1;
        *static_cast<int*>(argument) = value;
        return 0;
      }
      ADD_FAILURE() << "unexpected ioctl " << request;
      return errno = EINVAL, -1;
    };
  }

  bool Send(Request& r, std::uint32_t* error) {
    return ScsiPassThrough(calls, kFd, r.command, error);
  }
};

TEST(LinuxScsiPassThrough, CarriesTheRequestToSgIoAndTheAnswerBack) {
  FakeDevice device;
  device.answer = [](sg_io_hdr_t& io) {
    const unsigned char reply[8] = {0x00, 0x12, 0x34, 0x56, 0, 0, 0x10, 0};
    std::memcpy(io.dxferp, reply, sizeof reply);
    io.status = 0;
    io.resid = 0;
    io.sb_len_wr = 0;
    return 0;
  };
  Request r;
  std::uint32_t error = 0;
  ASSERT_TRUE(device.Send(r, &error));

  ASSERT_EQ(device.requests.size(), 1u);
  const sg_io_hdr_t& io = device.requests[0];
  EXPECT_EQ(io.interface_id, 'S');
  EXPECT_EQ(io.dxfer_direction, SG_DXFER_FROM_DEV);
  EXPECT_EQ(device.cdbs[0],
            (std::vector<unsigned char>{0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The pointers are the request's own, so data and sense land in the caller's buffers without a
  // copy in between.
  EXPECT_EQ(io.dxferp, r.data);
  EXPECT_EQ(io.dxfer_len, 8u);
  EXPECT_EQ(io.sbp, r.command.sense);
  EXPECT_EQ(io.mx_sb_len, 24);
  EXPECT_EQ(io.timeout, 5000u);
  EXPECT_EQ(GetU32BigEndian(r.data), 0x00123456u);
  EXPECT_EQ(r.command.residual, 0u);
  EXPECT_EQ(device.sizeQueries, 0);
}

TEST(LinuxScsiPassThrough, ACheckConditionIsDeliveredWithItsSense) {
  FakeDevice device;
  device.answer = [](sg_io_hdr_t& io) {
    std::memset(io.sbp, 0x70, 18);
    io.status = 0x02;
    io.driver_status = 0x08;  // DRIVER_SENSE
    io.resid = 8;
    io.sb_len_wr = 18;
    return 0;
  };
  Request r;
  std::uint32_t error = 0;
  // Send succeeds because the device did answer; the caller has to look at the status. An answered
  // CHECK CONDITION does not lead to the block layer either, as the zero size queries below show.
  ASSERT_TRUE(device.Send(r, &error));
  EXPECT_EQ(r.command.status, 0x02);
  EXPECT_EQ(r.command.senseLength, 18u);
  EXPECT_EQ(r.command.residual, 8u);
  EXPECT_EQ(r.command.sense[0], 0x70);
  EXPECT_EQ(device.sizeQueries, 0);
}

// Devices without SCSI: READ CAPACITY(10) answered from the block layer.
TEST(LinuxScsiPassThrough, ReadCapacityFallsBackToTheBlockDeviceSize) {
  // The answer is size / block length - 1, with 512 used when the length is unknown: 1048576 + 511
  // bytes hold 2048 whole sectors, so the last is 2047. With 4096-byte blocks, 1048576 + 4095
  // bytes give 256 blocks and 255. 2^32 sectors end exactly at 0xFFFFFFFF, and the larger size
  // stays capped there.
  const struct {
    long long bytes;
    int blockBytes;
    std::uint32_t lastBlock;
    std::uint32_t answeredBlockBytes;
  } cases[] = {
      {512, 0, 0, 512},
      {1048576 + 511, 0, 2047, 512},  // a partial sector does not count
      {4294967296LL * 512, 0, 0xFFFFFFFFu, 512},
      {(4294967296LL + 100) * 512, 0, 0xFFFFFFFFu, 512},  // beyond 10 bytes
      {1048576 + 4095, 4096, 255, 4096},  // blocks of the device's length
  };
  // Two ways the ioctl itself fails, and one where it returns 0 and only `host_status` tells that
  // no device was reached. All three have to lead to the same fallback.
  const std::function<int(sg_io_hdr_t&)> failures[] = {
      [](sg_io_hdr_t&) { return errno = ENOTTY, -1; },
      [](sg_io_hdr_t&) { return errno = EINVAL, -1; },
      [](sg_io_hdr_t& io) {
        io.host_status = 0x01;  // DID_NO_CONNECT
        return 0;
      },
  };
  for (const auto& failure : failures) {
    for (const auto& c : cases) {
      FakeDevice device;
      device.answer = failure;
      device.sizeBytes = c.bytes;
      device.blockBytes = c.blockBytes;
      Request r;
      std::uint32_t error = 0;
      ASSERT_TRUE(device.Send(r, &error)) << c.bytes;
      EXPECT_EQ(GetU32BigEndian(r.data), c.lastBlock) << c.bytes;
      EXPECT_EQ(GetU32BigEndian(r.data + 4), c.answeredBlockBytes);
      EXPECT_EQ(r.command.status, 0);
      EXPECT_EQ(r.command.residual, 0u);
    }
  }
}

// READ CAPACITY(16) from the block layer: the whole size, uncapped, and the
// physical block where the block layer names one.
TEST(LinuxScsiPassThrough, ReadCapacity16FallsBackToTheWholeBlockDeviceSize) {
  // The exponent is log2(physical / logical): 4096 / 512 = 8 = 2^3. The lowest aligned block is
  // the alignment in logical blocks: 3584 / 512 = 7. A physical length of 3000 is no power-of-two
  // multiple of 512 and gives exponent 0, as does an unknown one (-1).
  const struct {
    long long bytes;
    int blockBytes;
    int physicalBytes;
    int alignment;
    std::uint64_t lastBlock;
    unsigned char exponent;
    unsigned char lowestAligned;
  } cases[] = {
      {(4294967296LL + 100) * 512, 0, -1, -1, 4294967395ull, 0, 0},
      {8000000000000LL, 512, 512, 0, 15624999999ull, 0, 0},
      {8000000000000LL + 4095, 4096, 4096, 0, 1953124999ull, 0, 0},
      {8000000000000LL, 512, 4096, 0, 15624999999ull, 3, 0},     // 512e
      {8000000000000LL, 512, 4096, 3584, 15624999999ull, 3, 7},  // jumpered
      {8000000000000LL, 512, 3000, 0, 15624999999ull, 0, 0},     // no power
  };
  for (const auto& c : cases) {
    FakeDevice device;
    device.sizeBytes = c.bytes;
    device.blockBytes = c.blockBytes;
    device.physicalBytes = c.physicalBytes;
    device.alignment = c.alignment;
    Request r(true);
    std::uint32_t error = 0;
    ASSERT_TRUE(device.Send(r, &error)) << c.bytes;
    const std::uint64_t lastBlock =
        std::uint64_t{GetU32BigEndian(r.data)} << 32 | GetU32BigEndian(r.data + 4);
    EXPECT_EQ(lastBlock, c.lastBlock) << c.bytes;
    EXPECT_EQ(GetU32BigEndian(r.data + 8),
              c.blockBytes == 0 ? 512u : static_cast<std::uint32_t>(c.blockBytes));
    EXPECT_EQ(r.data[13], c.exponent) << c.physicalBytes;
    EXPECT_EQ(r.data[15], c.lowestAligned) << c.alignment;
    EXPECT_EQ(r.command.status, 0);
    EXPECT_EQ(r.command.residual, 0u);
  }
}

TEST(LinuxScsiPassThrough, FailsWhenNeitherScsiNorTheBlockLayerAnswers) {
  // -1 makes the size query fail; 0 and 511 succeed but hold no whole 512-byte block, so there is
  // no last block to name.
  for (long long size : {-1LL, 0LL, 511LL}) {
    FakeDevice device;
    device.sizeBytes = size;
    Request r;
    std::uint32_t error = 0;
    EXPECT_FALSE(device.Send(r, &error)) << size;
    EXPECT_EQ(error, kErrorNotSupported);
  }
  // Only READ CAPACITY has a stand-in.
  FakeDevice device;
  // The size is known here, so a fallback would have something to answer with. An INQUIRY must
  // still fail, without the size being asked for.
  device.sizeBytes = 1 << 20;
  Request r;
  r.command.block[0] = 0x12;
  r.command.block[4] = 8;
  r.command.blockLength = 6;
  std::uint32_t error = 0;
  EXPECT_FALSE(device.Send(r, &error));
  EXPECT_EQ(device.sizeQueries, 0);
}

// Commands that would write to the device, or are no command, never get to
// the device.
TEST(LinuxScsiPassThrough, RefusesUnsafeOrMalformedCommands) {
  // Each change is applied to a valid READ CAPACITY(10). Refused content gives kErrorAccessDenied,
  // while a route that this function does not serve gives kErrorInvalidFunction.
  const struct {
    const char* what;
    void (*change)(DeviceCommand&);
    std::uint32_t error;
  } cases[] = {
      {"WRITE(10)",
       [](DeviceCommand& c) {
         c.block[0] = 0x2A;
         c.direction = CommandDirection::kNone;
       },
       kErrorAccessDenied},
      {"data without a direction from the device",
       [](DeviceCommand& c) { c.direction = CommandDirection::kNone; },
       kErrorAccessDenied},
      {"data without a buffer", [](DeviceCommand& c) { c.data = nullptr; },
       kErrorAccessDenied},
      {"FORMAT UNIT without data",
       [](DeviceCommand& c) {
         // A command that moves no data can still change the device, so zero data bytes do not get
         // it through.
         c.block[0] = 0x04;
         c.dataBytes = 0;
       },
       kErrorAccessDenied},
      {"no command block", [](DeviceCommand& c) { c.blockLength = 0; },
       kErrorAccessDenied},
      {"command block too long", [](DeviceCommand& c) { c.blockLength = 17; },
       kErrorAccessDenied},
      {"the port's ATA route",
       [](DeviceCommand& c) { c.route = CommandRoute::kAtaPort; },
       kErrorInvalidFunction},
  };
  for (const auto& c : cases) {
    FakeDevice device;
    // With a size on offer, the cases that keep opcode 0x25 could succeed through the block layer
    // if they were not refused beforehand.
    device.sizeBytes = 1 << 20;
    Request r;
    c.change(r.command);
    std::uint32_t error = 0;
    EXPECT_FALSE(device.Send(r, &error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_TRUE(device.requests.empty()) << c.what;
    EXPECT_EQ(device.sizeQueries, 0) << c.what;
  }
}

TEST(LinuxScsiPassThrough, ATimeoutIsItsOwnFailure) {
  FakeDevice device;
  device.answer = [](sg_io_hdr_t& io) {
    // The ioctl itself returns 0; the timeout shows only in `host_status`, which must not be
    // mistaken for an answer.
    io.host_status = 0x03;  // DID_TIME_OUT
    return 0;
  };
  Request r;
  r.command.block[0] = 0x12;
  r.command.blockLength = 6;
  std::uint32_t error = 0;
  EXPECT_FALSE(device.Send(r, &error));
  EXPECT_EQ(error, kErrorSemTimeout);
}

// The drive code's capacity query on the Linux layer: an answer counts only
// with GOOD status and a sound content, whatever the residual; a UNIT
// ATTENTION is asked again once; anything else falls to the disk length
// query after the diagnostic, and to nothing when that fails too.
TEST(LinuxCapacity, OnlyAGoodAnswerCounts) {
  // The two sources give different sizes, so `sectors` tells which one was used: a last block of
  // 2047 means 2048 sectors from SCSI, while the disk length of 2^30 bytes means 2^30 / 512 =
  // 2^21.
  const struct {
    const char* what;
    unsigned char status;
    int resid;
    int unitAttentions;
    std::uint32_t lastBlock10;
    bool sizeKnown;
    std::uint64_t sectors;
    const char* printed;
  } cases[] = {
      {"good", 0, 0, 0, 2047, true, 2048, ""},
      {"check condition", 0x02, 8, 0, 2047, true, 1 << 21,
       "DeviceIoControlに失敗 1117"},
      {"unit attention, once", 0, 0, 1, 2047, true, 2048, ""},
      {"unit attention, twice", 0, 0, 2, 2047, true, 1 << 21,
       "DeviceIoControlに失敗 1117"},
      {"residual unreliable", 0, 8, 0, 2047, true, 2048, ""},
      {"check condition, no size", 0x02, 8, 0, 2047, false, 0,
       "DeviceIoControlに失敗 1117"},
      // (10) saturated: (16) tells 2^33 blocks.
      {"over 2 TiB", 0, 0, 0, 0xFFFFFFFFu, true, 1ull << 33, ""},
  };
  for (const auto& c : cases) {
    FakeSysfs sysfs;
    ASSERT_TRUE(sysfs.ok());
    sysfs.AddDisk("sda", "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block");
    FakeSystemCalls calls;
    int unitAttentions = c.unitAttentions;
    calls.ioctl = [&c, &unitAttentions](int, unsigned long request,
                                        void* argument) {
      if (request == BLKGETSIZE64 && c.sizeKnown) {
        *static_cast<std::uint64_t*>(argument) = 1ull << 30;
        return 0;
      }
      if (request != SG_IO) return errno = ENOTTY, -1;
      auto& io = *static_cast<sg_io_hdr_t*>(argument);
      auto* data = static_cast<unsigned char*>(io.dxferp);
      std::memset(data, 0, io.dxfer_len);
      if (unitAttentions > 0) {
        --unitAttentions;
        // Fixed-format sense: key 6 (UNIT ATTENTION) in byte 2, 6 more bytes announced in byte 7,
        // code 0x29 in byte 12.
        const unsigned char sense[14] = {0x70, 0, 0x06, 0, 0, 0, 0, 6,
                                         0,    0, 0,    0, 0x29, 0};
        std::memcpy(io.sbp, sense, sizeof sense);
        io.sb_len_wr = sizeof sense;
        io.status = 0x02;
        io.driver_status = 0x08;
        io.resid = static_cast<int>(io.dxfer_len);
        return 0;
      }
      // The last block is stored big-endian, followed by the block length 0x0200 = 512. 0xFFFFFFFF
      // is the saturated value that sends the capacity code on to the 16-byte form, which the
      // other branch answers.
      if (io.cmdp[0] == 0x25) {
        const std::uint32_t last = c.lastBlock10;
        const unsigned char reply[8] = {
            static_cast<unsigned char>(last >> 24), static_cast<unsigned char>(last >> 16),
            static_cast<unsigned char>(last >> 8), static_cast<unsigned char>(last),
            0, 0, 2, 0};
        std::memcpy(data, reply, sizeof reply);
      } else {
        data[3] = 1;  // last block 2^33 - 1
        std::memset(data + 4, 0xFF, 4);
        data[10] = 2;  // 512 bytes
      }
      // Set after the data was filled in, so a CHECK CONDITION comes with believable data; the
      // expected 2^21 sectors show that this data is not used.
      io.status = c.status;
      io.driver_status = c.status != 0 ? 0x08 : 0;  // DRIVER_SENSE
      // With GOOD status a residual of 8 claims that nothing of an 8-byte reply arrived, although
      // it did; the size is taken all the same.
      io.resid = c.status != 0 ? static_cast<int>(io.dxfer_len) : c.resid;
      return 0;
    };
    LinuxPlatform platform({sysfs.devRoot() + "/sda"}, sysfs.Options(&calls));
    PlatformOverride use(platform);
    ::testing::internal::CaptureStdout();
    const DriveCapacity capacity = GetDriveCapacity(0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed) << c.what;
    EXPECT_EQ(capacity.sectors, c.sectors) << c.what;
    EXPECT_EQ(capacity.blockBytes, 512u) << c.what;
  }
}

// The block layer's block lengths reach the drive code as the system's
// geometry and alignment property.
TEST(LinuxCapacity, TheBlockLayerNamesTheBlocks) {
  // The alignment is given in bytes and expected in logical blocks: 3584 / 512 = 7. When that call
  // fails, block 0 counts as aligned and the block lengths are kept.
  const struct {
    int logical;
    int physical;
    int alignment;  // -1: the call fails
    DriveBlocks expected;
  } cases[] = {
      {512, 512, 0, {512, 512, 0}},
      {512, 4096, 0, {512, 4096, 0}},
      {512, 4096, 3584, {512, 4096, 7}},
      {512, 4096, -1, {512, 4096, 0}},
      {4096, 4096, 0, {4096, 4096, 0}},
  };
  for (const auto& c : cases) {
    FakeSysfs sysfs;
    ASSERT_TRUE(sysfs.ok());
    sysfs.AddDisk("vda", "pci0000:00/0000:00:02.0/virtio1");
    FakeSystemCalls calls;
    calls.ioctl = [&c](int, unsigned long request, void* argument) {
      int value = 0;
      switch (request) {
        case BLKGETSIZE64:
          *static_cast<std::uint64_t*>(argument) = 1ull << 30;
          return 0;
        case BLKSSZGET: value = c.logical; break;
        case BLKPBSZGET: value = c.physical; break;
        case BLKALIGNOFF: value = c.alignment; break;
        // SG_IO ends here too, so the numbers can come only from the block layer.
        default: return errno = ENOTTY, -1;
      }
      if (value < 0) return errno = ENOTTY, -1;
      *static_cast<int*>(argument) = value;
      return 0;
    };
    LinuxPlatform platform({sysfs.devRoot() + "/vda"}, sysfs.Options(&calls));
    PlatformOverride use(platform);
    const DriveBlocks blocks = GetDriveBlocks(0);
    EXPECT_EQ(blocks.logicalBytes, c.expected.logicalBytes) << c.physical;
    EXPECT_EQ(blocks.physicalBytes, c.expected.physicalBytes) << c.physical;
    EXPECT_EQ(blocks.lowestAlignedBlock, c.expected.lowestAlignedBlock)
        << c.alignment;

    const DeviceHandle device =
        platform.OpenDevice("\\\\.\\PHYSICALDRIVE0", kAccessRead, 0, 0);
    ASSERT_NE(device, kInvalidDevice);
    unsigned char geometry[40] = {};
    std::uint32_t returned = 0;
    ASSERT_TRUE(platform.DeviceControl(device, kControlDriveGeometry, nullptr, 0,
                                       geometry, sizeof geometry, &returned));
    EXPECT_EQ(returned, 40u);
    // The block length lies at offset 20 and the disk size starts at 24. Its low 4 bytes are
    // enough to compare, since 2^30 fits in them.
    EXPECT_EQ(GetU32(geometry + 20), static_cast<std::uint32_t>(c.logical));
    EXPECT_EQ(GetU32(geometry + 24), 1u << 30);
    platform.CloseDevice(device);
  }
}

// Answers a standard INQUIRY and the unit serial number page.
int AnswerInquiry(sg_io_hdr_t& io, const std::string& serialPage) {
  auto* data = static_cast<unsigned char*>(io.dxferp);
  if (io.cmdp[1] == 0) {
    std::memset(data, 0, io.dxfer_len);
    // Vendor (8 bytes), product (16) and revision (4) with their padding, 28 bytes from offset 8.
    // The answer ends at byte 36, so a 96-byte request has a residual of 60.
    std::memcpy(data + 8, "ACME    FD-2000         1.0 ", 28);
    io.resid = static_cast<int>(io.dxfer_len) - 36;
  } else {
    std::memcpy(data, serialPage.data(), serialPage.size());
    io.resid = static_cast<int>(io.dxfer_len - serialPage.size());
  }
  io.status = 0;
  return 0;
}

TEST(LinuxDeviceIdentity, ScsiTextsAreDeliveredAsTheDeviceSendsThem) {
  FakeDevice device;
  // The length 16 is passed because the literal contains zero bytes: a 4-byte header announcing
  // 0x0C = 12 characters, then the serial with two spaces on either side.
  const std::string page("\x00\x80\x00\x0c  9QX04R2T  ", 16);
  device.answer = [&](sg_io_hdr_t& io) { return AnswerInquiry(io, page); };
  const StorageIdentity identity = QueryDeviceIdentity(
      device.calls, kFd,
      "/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/"
      "block/sda");
  EXPECT_EQ(identity.vendor, "ACME    ");
  EXPECT_EQ(identity.product, "FD-2000         ");
  EXPECT_EQ(identity.revision, "1.0 ");
  EXPECT_EQ(identity.serial, "  9QX04R2T  ");
  // The fake's replies do not name the bus, so SATA has to come from the sysfs path.
  EXPECT_EQ(identity.busType, kBusTypeSata);
  EXPECT_EQ(device.cdbs, (std::vector<std::vector<unsigned char>>{
                             {0x12, 0, 0, 0, 96, 0},
                             {0x12, 1, 0x80, 0, 255, 0}}));
}

TEST(LinuxDeviceIdentity, UsbBridgesAreNotAskedForVpdPages) {
  FakeSysfs sysfs;
  ASSERT_TRUE(sysfs.ok());
  const std::string usbDevice = "pci0000:00/0000:00:14.0/usb2/2-1";
  sysfs.AddDisk("sdb",
                usbDevice + "/2-1:1.0/host6/target6:0:0/6:0:0:0/block");
  // These files belong to the USB device, several levels above the disk; the serial is taken from
  // there, without its newline.
  sysfs.Write("devices/" + usbDevice + "/idVendor", "0bc2\n");
  sysfs.Write("devices/" + usbDevice + "/serial", "NA8ZQX4R\n");
  FakeDevice device;
  device.answer = [](sg_io_hdr_t& io) { return AnswerInquiry(io, {}); };
  const StorageIdentity identity = QueryDeviceIdentity(
      device.calls, kFd, ResolvePath(sysfs.sysfsRoot() + "/block/sdb"));
  EXPECT_EQ(identity.vendor, "ACME    ");
  EXPECT_EQ(identity.serial, "NA8ZQX4R");
  EXPECT_EQ(identity.busType, kBusTypeUsb);
  ASSERT_EQ(device.cdbs.size(), 1u);
  EXPECT_EQ(device.cdbs[0][1], 0);
}

}  // namespace
}  // namespace qv
