/*
 * Runs the drive functions and the rotation probe against real loop devices over sparse files,
 * which gives large drives without using the disk space. The fixture prepares a 5 GiB file with
 * one marked sector, attaches it read-only and registers it as drive 0 of a LinuxPlatform;
 * PlatformOverride then puts that platform behind the drive functions. A separate test repeats
 * this at 3 TiB with two sector sizes. Tests are skipped without root, without loop support or
 * when losetup fails.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "drive/drive_description.h"
#include "drive/physical_drive.h"
#include "platform/forwarding_platform.h"
#include "platform/linux/drive_table.h"
#include "platform/linux/linux_platform.h"
#include "probe/rotation_probe.h"
#include "tests/platform/linux_temp_dir.h"
#include "tests/support/platform_override.h"

namespace qv {
namespace {

constexpr std::int64_t kFileBytes = 5LL << 30;  // sparse; past 4 GiB on purpose
// An offset cut to 32 bits would become 512, where the file holds zeros, so finding the marker
// proves that the full offset was used.
constexpr std::int64_t kMarkerOffset = (4LL << 30) + 512;

// Returns what the command printed, without trailing newlines, or an empty string if it could not
// be started. The exit status is dropped, so callers judge by the text.
std::string RunCommand(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) output += chunk;
    ::pclose(pipe);
  }
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

// A loop device over `file` with logical sectors of `sectorBytes`, attached
// read-only and detached on every path out of the test.
class ReadOnlyLoopDevice {
 public:
  explicit ReadOnlyLoopDevice(const std::string& file, int sectorBytes = 512)
      : output_(RunCommand("losetup -r -f --show -b " +
                           std::to_string(sectorBytes) + " '" + file +
                           "' 2>&1")) {
    // With --show, losetup prints the device it picked. Other output is an error message, and the
    // empty path then tells the caller that nothing is attached.
    if (output_.starts_with("/dev/loop")) path_ = output_;
  }
  ~ReadOnlyLoopDevice() {
    if (!path_.empty()) RunCommand("losetup -d '" + path_ + "' 2>&1");
  }
  // A copy would detach the same device a second time.
  ReadOnlyLoopDevice(const ReadOnlyLoopDevice&) = delete;
  ReadOnlyLoopDevice& operator=(const ReadOnlyLoopDevice&) = delete;

  const std::string& path() const { return path_; }
  const std::string& output() const { return output_; }

 private:
  std::string output_;
  std::string path_;
};

// Counts the reads that reached the device.
class CountingPlatform : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;
  bool ReadDevice(DeviceHandle device, void* buffer, std::uint32_t bytes,
                  std::uint32_t* bytesRead) override {
    const bool ok = target().ReadDevice(device, buffer, bytes, bytesRead);
    // Failed reads are not counted. Relaxed order is enough for a plain counter that is read after
    // the probe has returned.
    if (ok) reads.fetch_add(1, std::memory_order_relaxed);
    return ok;
  }
  std::atomic<int> reads{0};
};

class LinuxLoopDevice : public ::testing::Test {
 protected:
  // A skip or a failed assertion returns from here at once, and the test body is then not run.
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "attaching a loop device needs root";
    if (!std::filesystem::exists("/dev/loop-control")) {
      GTEST_SKIP() << "no loop devices on this machine (/dev/loop-control)";
    }
    ASSERT_TRUE(dir_.ok());
    const std::string file = dir_.Write("disk.img", "");
    const int fd = ::open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // Sets the size without writing data. This comes before losetup, because a loop device takes
    // its size from the file when it is attached.
    ASSERT_EQ(::ftruncate(fd, kFileBytes), 0);
    const std::string marker(512, '\xA5');
    ASSERT_EQ(::pwrite(fd, marker.data(), 512, kMarkerOffset), 512);
    ::close(fd);
    loop_ = std::make_unique<ReadOnlyLoopDevice>(file);
    if (loop_->path().empty()) {
      GTEST_SKIP() << "losetup could not attach a loop device: "
                   << loop_->output();
    }
    ASSERT_TRUE(IsBlockDevice(loop_->path().c_str()));
    platform_ = std::make_unique<LinuxPlatform>(
        std::vector<std::string>{loop_->path()});
  }

  // Members are destroyed in reverse order: first the platform, then the loop device, and the
  // directory with the backing file last.
  TempDir dir_;
  std::unique_ptr<ReadOnlyLoopDevice> loop_;
  std::unique_ptr<LinuxPlatform> platform_;
};

TEST_F(LinuxLoopDevice, DriveAccessReadsTheRegisteredDevice) {
  PlatformOverride use(*platform_);
  // 5 GiB is 10485760 sectors of 512 bytes. Drive 1 does not exist and has none.
  EXPECT_EQ(GetDriveSectorCount(0), std::uint64_t(kFileBytes / 512));
  EXPECT_EQ(GetDriveSectorCount(1), 0u);
  EXPECT_EQ(OpenDriveForReading(1), kInvalidDevice);

  const DeviceHandle device = OpenDriveForReading(0);
  ASSERT_NE(device, kInvalidDevice);
  auto* buffer = static_cast<unsigned char*>(AllocateSectorBuffer());
  ASSERT_NE(buffer, nullptr);
  EXPECT_TRUE(ReadSectorAt(device, kMarkerOffset, buffer));
  EXPECT_EQ(buffer[0], 0xA5);
  EXPECT_EQ(buffer[511], 0xA5);
  EXPECT_TRUE(ReadSectorAt(device, 0, buffer));
  EXPECT_EQ(buffer[0], 0);
  // The last sector is readable; the offset right after it and a negative one are refused.
  EXPECT_TRUE(ReadSectorAt(device, kFileBytes - 512, buffer));
  EXPECT_FALSE(ReadSectorAt(device, kFileBytes, buffer));
  EXPECT_FALSE(ReadSectorAt(device, -512, buffer));
  ReleaseSectorBuffer(buffer);
  CloseDrive(device);

  // No SCSI behind a loop device and nothing in sysfs to tell: the drive is
  // still listed, with an empty description.
  char description[kDescriptionBytes] = "untouched";
  EXPECT_TRUE(GetDriveDescription(0, description));
  EXPECT_STREQ(description, "");
}

TEST_F(LinuxLoopDevice, RotationProbeReadsThroughTheDevice) {
  CountingPlatform counting(*platform_);
  PlatformOverride use(counting);
  double acc, avgBurst, avgSustained, maxBurst, maxSustained;
  std::int64_t position = 0;
  const int step = 100;
  ProbeRotation(AskDriveFacts(0, ""), step, acc, position, avgBurst,
                avgSustained, maxBurst, maxSustained, true);
  EXPECT_EQ(counting.reads.load(), kRotationReads);
  // Each read advances by 100 sectors, or 51200 bytes, so the final position shows that no step
  // was skipped or repeated.
  EXPECT_EQ(position, std::int64_t{step} * 512 * kRotationReads);
}

// Beyond 2 TiB, with 512- and with 4096-byte sectors: the size and the block
// length come from the block layer through READ CAPACITY, and only whole
// blocks at block boundaries can be read.
TEST(LinuxLargeLoopDevice, SizeAndBlockLengthReachTheProbes) {
  if (::geteuid() != 0) GTEST_SKIP() << "attaching a loop device needs root";
  if (!std::filesystem::exists("/dev/loop-control")) {
    GTEST_SKIP() << "no loop devices on this machine (/dev/loop-control)";
  }
  // That is 6442450944 sectors of 512 bytes, more than a 32-bit sector count can hold.
  constexpr std::int64_t kLargeBytes = 3LL << 40;  // sparse
  for (const int sectorBytes : {512, 4096}) {
    SCOPED_TRACE(sectorBytes);
    // Declared before the loop device, so that in each round the device is detached before its
    // directory goes away.
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string file = dir.Write("large.img", "");
    if (::truncate(file.c_str(), kLargeBytes) != 0) {
      GTEST_SKIP() << "no sparse file of 3 TiB in " << dir.path();
    }
    ReadOnlyLoopDevice loop(file, sectorBytes);
    if (loop.path().empty()) {
      GTEST_SKIP() << "losetup could not attach a loop device: " << loop.output();
    }
    LinuxPlatform platform(std::vector<std::string>{loop.path()});
    PlatformOverride use(platform);
    ::testing::internal::CaptureStdout();
    const DriveCapacity capacity = GetDriveCapacity(0);
    // Asking for the capacity must not print anything.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // Sectors are counted in units of 512 bytes for both block lengths, so the expected number
    // does not depend on sectorBytes.
    EXPECT_EQ(capacity.sectors, std::uint64_t(kLargeBytes / 512));
    EXPECT_EQ(capacity.blockBytes, static_cast<std::uint32_t>(sectorBytes));

    const DeviceHandle device = OpenDriveForReading(0);
    ASSERT_NE(device, kInvalidDevice);
    void* buffer = AllocateSectorBuffer();
    // Reads the last whole block, 4096 bytes long on the second round.
    EXPECT_TRUE(ReadSectorAt(device, kLargeBytes - sectorBytes, buffer,
                             capacity.blockBytes));
    // Offset 512 is a block boundary only with 512-byte blocks; with 4096 the read must fail.
    EXPECT_EQ(ReadSectorAt(device, 512, buffer), sectorBytes == 512);
    ReleaseSectorBuffer(buffer);
    CloseDrive(device);

    // The rotation probe's stride is whole blocks: step 55 is 7 of 4096.
    std::int64_t position = 0;
    double acc, avgBurst, avgSustained, maxBurst, maxSustained;
    ProbeRotation(AskDriveFacts(0, ""), 55, acc, position, avgBurst,
                  avgSustained, maxBurst, maxSustained, true);
    // 55 * 512 is 28160 bytes, which is already whole for 512-byte blocks. For 4096 it becomes 7
    // blocks, or 28672 bytes, per read.
    EXPECT_EQ(position, WholeBlocks(55 * 512, capacity.blockBytes) * kRotationReads);
  }
}

}  // namespace
}  // namespace qv
