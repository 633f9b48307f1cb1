/*
 * Exercises positioning, reading, handles, page memory and clocks of LinuxPlatform on a plain file
 * instead of a disk. The fixture builds the file, hands its path to the platform as drive 0 and
 * opens it by its Windows-style name, after which the tests set a position and read from there.
 * One test replaces the pread call to produce faults a plain file does not give. The memory and
 * clock tests need no device and use a platform with an empty drive list.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/linux_platform.h"
#include "tests/platform/linux_fake_system_calls.h"
#include "tests/platform/linux_temp_dir.h"

namespace qv {
namespace {

// This is 2 to the power of 32, so a position here has a high half of 1 and a low half of 0.
constexpr std::int64_t k4GiB = 4294967296LL;

// A plain file standing in for a device: three sectors filled with 1, 2
// and 3, and, far beyond 4 GiB in a sparse stretch, a sector of 0xA5.
class LinuxDeviceIo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    std::string sectors;
    for (char fill : {'\1', '\2', '\3'}) sectors += std::string(512, fill);
    path_ = dir_.Write("device", sectors);
    const int fd = ::open(path_.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string marker(512, '\xA5');
    // Writing past the end extends the file without filling the gap. The file now ends at 4 GiB +
    // 1024, which the tests for reads past the end count on.
    ASSERT_EQ(::pwrite(fd, marker.data(), 512, k4GiB + 512), 512);
    ::close(fd);
    platform_ = std::make_unique<LinuxPlatform>(std::vector<std::string>{path_});
    device_ = platform_->OpenDevice("\\\\.\\PHYSICALDRIVE0", kAccessRead, 0, 0);
    ASSERT_NE(device_, kInvalidDevice);
    buffer_ = static_cast<unsigned char*>(platform_->AllocatePages(4096));
    ASSERT_NE(buffer_, nullptr);
  }
  // GoogleTest calls this even when SetUp stopped at a failed assertion, and then the platform may
  // not exist yet.
  void TearDown() override {
    if (platform_ == nullptr) return;
    platform_->FreePages(buffer_);
    platform_->CloseDevice(device_);
  }

  // The two halves form one signed 64-bit byte offset: (512, 1) is 4 GiB + 512, and (-512, -1) is
  // -512.
  bool Seek(std::int32_t low, std::int32_t high) {
    return platform_->SetDevicePosition(device_, low, &high);
  }
  // The first byte of the sector read, or -1 when the read failed.
  int ReadFirstByte(std::uint32_t bytes = 512) {
    // Neither outcome leaves 99 behind, so the checks below show that the count is set on failure
    // as well.
    std::uint32_t got = 99;
    if (!platform_->ReadDevice(device_, buffer_, bytes, &got)) {
      EXPECT_EQ(got, 0u);
      return -1;
    }
    EXPECT_EQ(got, bytes);
    return buffer_[0];
  }

  // Members are destroyed in reverse order, so the directory outlives the platform that has a file
  // open in it.
  TempDir dir_;
  std::string path_;
  std::unique_ptr<LinuxPlatform> platform_;
  DeviceHandle device_ = kInvalidDevice;
  unsigned char* buffer_ = nullptr;
};

TEST_F(LinuxDeviceIo, ReadsAtThePositionAndMovesPastIt) {
  ASSERT_TRUE(Seek(512, 0));
  EXPECT_EQ(ReadFirstByte(), 2);
  EXPECT_EQ(ReadFirstByte(), 3);
  ASSERT_TRUE(Seek(512, 1));
  EXPECT_EQ(ReadFirstByte(), 0xA5);
  // With a null high half the low half alone is the position.
  std::int32_t* noHigh = nullptr;
  ASSERT_TRUE(platform_->SetDevicePosition(device_, 0, noHigh));
  EXPECT_EQ(ReadFirstByte(), 1);
}

TEST_F(LinuxDeviceIo, NegativePositionsAreRefusedAndLeaveThePosition) {
  ASSERT_TRUE(Seek(1024, 0));
  EXPECT_FALSE(Seek(-512, -1));
  // This is the most negative 64-bit position, with a low half of zero, so only the high half
  // carries the sign.
  EXPECT_FALSE(Seek(0, INT32_MIN));
  std::int32_t* noHigh = nullptr;
  // Without a high half the low half keeps its sign: -512 is refused and not taken as an offset
  // just below 4 GiB.
  EXPECT_FALSE(platform_->SetDevicePosition(device_, -512, noHigh));
  EXPECT_EQ(platform_->LastError(), kErrorInvalidParameter);
  // The position is still 1024, where the third sector starts.
  EXPECT_EQ(ReadFirstByte(), 3);
}

TEST_F(LinuxDeviceIo, ReadsReachingPastTheEndFail) {
  const struct {
    std::int64_t offset;
    // The first case starts exactly at the end. The second starts in the last sector and asks for
    // one more than there is, so a partial result must count as failure. The third lies far beyond
    // the end.
    std::uint32_t bytes;
  } cases[] = {{k4GiB + 1024, 512}, {k4GiB + 512, 1024}, {k4GiB * 4, 512}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Seek(static_cast<std::int32_t>(c.offset),
                     static_cast<std::int32_t>(c.offset >> 32)));
    EXPECT_EQ(ReadFirstByte(c.bytes), -1) << c.offset;
    EXPECT_EQ(platform_->LastError(), kErrorReadFault);
  }
}

// A read that the kernel cuts short or a signal interrupts is one failed
// read: one call, no second try and no rest at an unaligned offset, and the
// position stays for the next read.
TEST_F(LinuxDeviceIo, ShortAndInterruptedReadsFailAtOnce) {
  const struct {
    const char* what;
    ssize_t result;  // of the faulty call; 0 < result: that much arrived
    int error;
  } cases[] = {
      {"interrupted before any byte", -1, EINTR},
      {"interrupted after half", 256, 0},
      {"end of device", 0, 0},
      {"device error", -1, EIO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the platform, which keeps a pointer to it, so that it is destroyed after it.
    FakeSystemCalls calls;
    std::vector<off_t> offsets;
    bool faulty = true;
    calls.pread = [&](int fd, void* buffer, size_t bytes, off_t offset) {
      offsets.push_back(offset);
      // The exchange returns true once, so only the first call is faulty and later ones read the
      // file.
      if (!std::exchange(faulty, false)) {
        return RealSystemCalls().Pread(fd, buffer, bytes, offset);
      }
      if (c.result > 0) {
        // Half of the sector really arrives in the buffer, as in a true short read.
        return RealSystemCalls().Pread(fd, buffer,
                                       static_cast<size_t>(c.result), offset);
      }
      errno = c.error;
      return c.result;
    };
    LinuxPlatformOptions options;
    options.calls = &calls;
    LinuxPlatform platform(std::vector<std::string>{path_}, options);
    const DeviceHandle device =
        platform.OpenDevice("\\\\.\\PHYSICALDRIVE0", kAccessRead, 0, 0);
    ASSERT_NE(device, kInvalidDevice);
    std::int32_t high = 0;
    ASSERT_TRUE(platform.SetDevicePosition(device, 512, &high));

    std::uint32_t got = 99;
    EXPECT_FALSE(platform.ReadDevice(device, buffer_, 512, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(platform.LastError(), kErrorReadFault);
    // One entry proves that there was neither a second try at 512 nor a read of the rest at 768.
    EXPECT_EQ(offsets, std::vector<off_t>{512});

    ASSERT_TRUE(platform.ReadDevice(device, buffer_, 512, &got));
    EXPECT_EQ(buffer_[0], 2);
    // The second read went to 512 again, so the failed one had not moved the position.
    EXPECT_EQ(offsets, (std::vector<off_t>{512, 512}));
    platform.CloseDevice(device);
  }
}

TEST_F(LinuxDeviceIo, UnknownAndClosedHandlesAreRefused) {
  // A second handle to the drive is opened and closed. Nothing is opened afterwards, so its number
  // cannot have been given out again when the loop tries it.
  const DeviceHandle closed =
      platform_->OpenDevice("\\\\.\\PHYSICALDRIVE0", kAccessRead, 0, 0);
  ASSERT_TRUE(platform_->CloseDevice(closed));
  for (DeviceHandle bad : {kInvalidDevice, DeviceHandle{0}, DeviceHandle{65},
                           DeviceHandle{1} << 40, closed}) {
    // The shifted value has 32 zero low bits, so cutting a handle down to 32 bits would turn it
    // into 0.
    std::int32_t high = 0;
    std::uint32_t got = 0;
    EXPECT_FALSE(platform_->SetDevicePosition(bad, 0, &high)) << bad;
    EXPECT_FALSE(platform_->ReadDevice(bad, buffer_, 512, &got)) << bad;
    DeviceCommand command;
    command.blockLength = 6;
    EXPECT_FALSE(platform_->SendCommand(bad, command)) << bad;
    EXPECT_FALSE(platform_->CloseDevice(bad)) << bad;
    EXPECT_EQ(platform_->LastError(), kErrorInvalidHandle) << bad;
  }
}

TEST(LinuxPlatformMemory, PagesAreAlignedAndZeroed) {
  LinuxPlatform platform{std::vector<std::string>{}};
  const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  auto* pages = static_cast<unsigned char*>(platform.AllocatePages(4194304));
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pages) % page, 0u);
  EXPECT_EQ(pages[0], 0);
  // The last byte is checked as well as the first, so the whole 4 MiB must be mapped. A request
  // for zero bytes yields null.
  EXPECT_EQ(pages[4194303], 0);
  platform.FreePages(pages);
  EXPECT_EQ(platform.AllocatePages(0), nullptr);
}

TEST(LinuxPlatformClocks, SystemTimeIsTheWallClockInUtc) {
  LinuxPlatform platform{std::vector<std::string>{}};
  // time() may read a coarser clock that lags the wall clock by a tick.
  const auto wallSeconds = [] {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
  };
  // The platform's time is taken between two readings of the wall clock and must lie within them,
  // to the second.
  const std::time_t before = wallSeconds();
  const SystemTime now = platform.CurrentSystemTime();
  const std::time_t after = wallSeconds();
  std::uint64_t fileTime = 0;
  ASSERT_TRUE(platform.SystemTimeToFileTime(now, &fileTime));
  // File time counts 100 ns steps from 1601. Dividing by ten million gives seconds, and the
  // subtraction moves the start to 1970.
  const std::int64_t seconds =
      static_cast<std::int64_t>(fileTime / 10000000) - 11644473600LL;
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after);
  std::tm utc{};
  gmtime_r(&before, &utc);
  // If midnight passes between the first reading and the platform's, the expected weekday is the
  // next one, and the remainder turns Saturday, 6, into Sunday, 0.
  EXPECT_EQ(now.dayOfWeek, seconds / 86400 == before / 86400
                               ? utc.tm_wday
                               : (utc.tm_wday + 1) % 7);
  EXPECT_EQ(platform.PerformanceFrequency(), 1000000000);
}

}  // namespace
}  // namespace qv
