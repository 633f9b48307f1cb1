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
#include "tests/support/platform_override.h"

namespace qv {
namespace {

constexpr int kFd = 99;  // never opened: every call on it is answered here
constexpr std::uint32_t kAreaBytes = 592;
constexpr std::uint32_t kInBytes = 44;
constexpr std::uint32_t kOutBytes = 88;
constexpr std::uint32_t kSenseAt = 48;
constexpr std::uint32_t kDataAt = 80;

void PutU32(unsigned char* at, std::uint32_t value) {
  std::memcpy(at, &value, 4);
}
std::uint32_t GetU32(const unsigned char* at) {
  std::uint32_t value;
  std::memcpy(&value, at, 4);
  return value;
}
std::uint32_t GetU32BigEndian(const unsigned char* at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 |
         std::uint32_t{at[2]} << 8 | at[3];
}

// The request area as the drive code builds it for READ CAPACITY(10).
struct Request {
  unsigned char area[kAreaBytes] = {};
  Request() {
    area[0] = 44;
    area[6] = 10;
    area[7] = 24;
    area[8] = 1;
    PutU32(area + 12, 8);
    PutU32(area + 16, 5);
    PutU32(area + 20, kDataAt);
    PutU32(area + 24, kSenseAt);
    area[28] = 0x25;
  }
};

// A device answering SG_IO through `answer` and the block layer's size
// through `sizeBytes` (negative: that fails too).
struct FakeDevice {
  FakeSystemCalls calls;
  std::vector<sg_io_hdr_t> requests;
  std::vector<std::vector<unsigned char>> cdbs;
  std::function<int(sg_io_hdr_t&)> answer;
  long long sizeBytes = -1;
  int blockBytes = 0;  // the block layer's logical block length; 0: unknown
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
      ADD_FAILURE() << "unexpected ioctl " << request;
      return errno = EINVAL, -1;
    };
  }

  bool Send(Request& r, std::uint32_t* error, std::uint32_t inSize = kInBytes,
            std::uint32_t outSize = kOutBytes) {
    std::uint32_t returned = 0;
    return ScsiPassThrough(calls, kFd, r.area, inSize, r.area, outSize,
                           &returned, error);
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
  EXPECT_EQ(io.dxferp, r.area + kDataAt);
  EXPECT_EQ(io.dxfer_len, 8u);
  EXPECT_EQ(io.sbp, r.area + kSenseAt);
  EXPECT_EQ(io.mx_sb_len, 24);
  EXPECT_EQ(io.timeout, 5000u);
  EXPECT_EQ(GetU32BigEndian(r.area + kDataAt), 0x00123456u);
  EXPECT_EQ(GetU32(r.area + 12), 8u);  // transferred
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
  ASSERT_TRUE(device.Send(r, &error));
  EXPECT_EQ(r.area[2], 0x02);
  EXPECT_EQ(r.area[7], 18);
  EXPECT_EQ(GetU32(r.area + 12), 0u);
  EXPECT_EQ(r.area[kSenseAt], 0x70);
  EXPECT_EQ(GetU32(r.area + kDataAt), 0u);
  EXPECT_EQ(device.sizeQueries, 0);
}

// Devices without SCSI: READ CAPACITY(10) answered from the block layer.
TEST(LinuxScsiPassThrough, ReadCapacityFallsBackToTheBlockDeviceSize) {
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
      EXPECT_EQ(GetU32BigEndian(r.area + kDataAt), c.lastBlock) << c.bytes;
      EXPECT_EQ(GetU32BigEndian(r.area + kDataAt + 4), c.answeredBlockBytes);
      EXPECT_EQ(r.area[2], 0);
      EXPECT_EQ(GetU32(r.area + 12), 8u);
    }
  }
}

// READ CAPACITY(16) from the block layer: the whole size, uncapped.
TEST(LinuxScsiPassThrough, ReadCapacity16FallsBackToTheWholeBlockDeviceSize) {
  const struct {
    long long bytes;
    int blockBytes;
    std::uint64_t lastBlock;
  } cases[] = {
      {(4294967296LL + 100) * 512, 0, 4294967395ull},
      {8000000000000LL, 512, 15624999999ull},
      {8000000000000LL + 4095, 4096, 1953124999ull},
  };
  for (const auto& c : cases) {
    FakeDevice device;
    device.sizeBytes = c.bytes;
    device.blockBytes = c.blockBytes;
    Request r;
    r.area[6] = 16;
    PutU32(r.area + 12, 32);
    r.area[28] = 0x9E;
    r.area[29] = 0x10;
    r.area[41] = 32;  // allocation length
    std::uint32_t error = 0;
    ASSERT_TRUE(device.Send(r, &error, kInBytes, kDataAt + 32)) << c.bytes;
    const std::uint64_t lastBlock =
        std::uint64_t{GetU32BigEndian(r.area + kDataAt)} << 32 |
        GetU32BigEndian(r.area + kDataAt + 4);
    EXPECT_EQ(lastBlock, c.lastBlock) << c.bytes;
    EXPECT_EQ(GetU32BigEndian(r.area + kDataAt + 8),
              c.blockBytes == 0 ? 512u : static_cast<std::uint32_t>(c.blockBytes));
    EXPECT_EQ(r.area[2], 0);
    EXPECT_EQ(GetU32(r.area + 12), 32u);
  }
}

TEST(LinuxScsiPassThrough, FailsWhenNeitherScsiNorTheBlockLayerAnswers) {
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
  device.sizeBytes = 1 << 20;
  Request r;
  r.area[28] = 0x12;
  r.area[32] = 8;
  std::uint32_t error = 0;
  EXPECT_FALSE(device.Send(r, &error));
  EXPECT_EQ(device.sizeQueries, 0);
}

// Requests that would write to the device or reach outside the caller's
// buffer never get to the device.
TEST(LinuxScsiPassThrough, RefusesUnsafeOrMalformedRequests) {
  const struct {
    const char* what;
    void (*change)(Request&);
    std::uint32_t inSize;
    std::uint32_t error;
  } cases[] = {
      {"WRITE(10)", [](Request& r) { r.area[28] = 0x2A; r.area[8] = 0; },
       kInBytes, kErrorAccessDenied},
      {"data to the device", [](Request& r) { r.area[8] = 0; }, kInBytes,
       kErrorAccessDenied},
      {"FORMAT UNIT without data",
       [](Request& r) { r.area[28] = 0x04; PutU32(r.area + 12, 0); },
       kInBytes, kErrorAccessDenied},
      {"data beyond the output", [](Request& r) { PutU32(r.area + 20, 84); },
       kInBytes, kErrorInvalidParameter},
      {"data offset wrapping",
       [](Request& r) { PutU32(r.area + 20, 0xFFFFFFFCu); }, kInBytes,
       kErrorInvalidParameter},
      {"sense over the header", [](Request& r) { PutU32(r.area + 24, 8); },
       kInBytes, kErrorInvalidParameter},
      {"64-bit header length", [](Request& r) { r.area[0] = 56; }, kInBytes,
       kErrorInvalidParameter},
      {"no command block", [](Request& r) { r.area[6] = 0; }, kInBytes,
       kErrorInvalidParameter},
      {"command block too long", [](Request& r) { r.area[6] = 17; }, kInBytes,
       kErrorInvalidParameter},
      {"input shorter than the header", [](Request&) {}, kInBytes - 1,
       kErrorInvalidParameter},
  };
  for (const auto& c : cases) {
    FakeDevice device;
    device.sizeBytes = 1 << 20;
    Request r;
    c.change(r);
    std::uint32_t error = 0;
    EXPECT_FALSE(device.Send(r, &error, c.inSize)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_TRUE(device.requests.empty()) << c.what;
    EXPECT_EQ(device.sizeQueries, 0) << c.what;
  }
}

// The drive code's capacity query on the Linux layer: an answer counts only
// with GOOD status and a whole transfer; anything else falls to the disk
// length query after the diagnostic, and to nothing when that fails too.
TEST(LinuxCapacity, OnlyAGoodAndWholeAnswerCounts) {
  const struct {
    const char* what;
    unsigned char status;
    int resid;
    std::uint32_t lastBlock10;
    bool sizeKnown;
    std::uint64_t sectors;
    const char* printed;
  } cases[] = {
      {"good", 0, 0, 2047, true, 2048, ""},
      {"unit attention", 0x02, 8, 2047, true, 1 << 21, "DeviceIoControlに失敗 1117"},
      {"short transfer", 0, 4, 2047, true, 1 << 21, "DeviceIoControlに失敗 1117"},
      {"unit attention, no size", 0x02, 8, 2047, false, 0,
       "DeviceIoControlに失敗 1117"},
      // (10) saturated: (16) tells 2^33 blocks.
      {"over 2 TiB", 0, 0, 0xFFFFFFFFu, true, 1ull << 33, ""},
  };
  for (const auto& c : cases) {
    FakeSysfs sysfs;
    ASSERT_TRUE(sysfs.ok());
    sysfs.AddDisk("sda", "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block");
    FakeSystemCalls calls;
    calls.ioctl = [&c](int, unsigned long request, void* argument) {
      if (request == BLKGETSIZE64 && c.sizeKnown) {
        *static_cast<std::uint64_t*>(argument) = 1ull << 30;
        return 0;
      }
      if (request != SG_IO) return errno = ENOTTY, -1;
      auto& io = *static_cast<sg_io_hdr_t*>(argument);
      auto* data = static_cast<unsigned char*>(io.dxferp);
      std::memset(data, 0, io.dxfer_len);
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
      io.status = c.status;
      io.driver_status = c.status != 0 ? 0x08 : 0;  // DRIVER_SENSE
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

// Answers a standard INQUIRY and the unit serial number page.
int AnswerInquiry(sg_io_hdr_t& io, const std::string& serialPage) {
  auto* data = static_cast<unsigned char*>(io.dxferp);
  if (io.cmdp[1] == 0) {
    std::memset(data, 0, io.dxfer_len);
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
