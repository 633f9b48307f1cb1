// Raw device calls of the Windows layer. Physical drives are never opened:
// reads go through a sparse file in the temporary folder instead, which takes
// the same CreateFileA / SetFilePointer / ReadFile path.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/windows/windows_platform.h"

namespace qv {
namespace {

TEST(WindowsDevice, MissingDriveIsNotFound) {
  WindowsPlatform os;
  for (const char* path : {"\\\\.\\PHYSICALDRIVE99", "\\\\.\\PhysicalDrive99"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(os.OpenDevice(path, kAccessRead, kShareRead | kShareWrite,
                            kOpenNoBuffering | kOpenWriteThrough),
              kInvalidDevice);
    EXPECT_EQ(os.LastError(), kErrorFileNotFound);
  }
}

TEST(WindowsDevice, CallsOnAnInvalidHandleFail) {
  WindowsPlatform os;
  char buffer[512];
  std::uint32_t bytesRead = 1;
  EXPECT_FALSE(os.ReadDevice(kInvalidDevice, buffer, sizeof buffer, &bytesRead));
  EXPECT_EQ(os.LastError(), kErrorInvalidHandle);
  EXPECT_EQ(bytesRead, 0u);
  std::int32_t high = 0;
  EXPECT_FALSE(os.SetDevicePosition(kInvalidDevice, 0, &high));
  EXPECT_EQ(os.LastError(), kErrorInvalidHandle);
}

// Sectors whose offsets differ only in the high half: a position that lost
// its high half reads the low sector instead.
constexpr std::int64_t kLowSector = 0x40001000;             // 1 GiB + 4 KiB
constexpr std::int64_t kHighSector = 0x100000000 + kLowSector;  // + 4 GiB
constexpr std::uint32_t kSector = 512;

class WindowsSparseFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            "quenvarix_windows_device_test.bin";
    {
      std::ofstream create(path_, std::ios::binary | std::ios::trunc);
      ASSERT_TRUE(create.good());
    }
    ASSERT_NO_FATAL_FAILURE(MakeSparse());
    std::fstream out(path_, std::ios::binary | std::ios::in | std::ios::out);
    Write(out, kLowSector, 'L');
    Write(out, kHighSector, 'H');
    Write(out, kHighSector + kSector, 'N');
    ASSERT_TRUE(out.good());
    out.close();

    buffer_ = static_cast<char*>(os_.AllocatePages(4096));
    ASSERT_NE(buffer_, nullptr);
    device_ = os_.OpenDevice(path_.string().c_str(), kAccessRead,
                             kShareRead | kShareWrite,
                             kOpenNoBuffering | kOpenWriteThrough);
    ASSERT_NE(device_, kInvalidDevice) << os_.LastError();
  }

  void TearDown() override {
    if (device_ != kInvalidDevice) os_.CloseDevice(device_);
    os_.FreePages(buffer_);
    std::filesystem::remove(path_);
  }

  // Without it NTFS would write the 5 GiB before the last sector as zeros.
  void MakeSparse() {
    constexpr std::uint32_t kControlSetSparse = 0x000900C4;
    const DeviceHandle file =
        os_.OpenDevice(path_.string().c_str(), kAccessRead | kAccessWrite,
                       kShareRead | kShareWrite, 0);
    ASSERT_NE(file, kInvalidDevice) << os_.LastError();
    std::uint32_t returned = 1;
    const bool sparse = os_.DeviceControl(file, kControlSetSparse, nullptr, 0,
                                          nullptr, 0, &returned);
    const std::uint32_t error = os_.LastError();
    os_.CloseDevice(file);
    ASSERT_TRUE(sparse) << error;
    EXPECT_EQ(returned, 0u);
  }

  static void Write(std::fstream& out, std::int64_t offset, char fill) {
    out.seekp(offset);
    out << std::string(kSector, fill);
  }

  bool Seek(std::int64_t offset) {
    std::int32_t high = static_cast<std::int32_t>(offset >> 32);
    return os_.SetDevicePosition(
        device_, static_cast<std::int32_t>(offset & 0xFFFFFFFF), &high);
  }

  // The fill byte of the sector at the current position, checking that the
  // whole sector came back.
  char ReadSector() {
    std::uint32_t bytesRead = 0;
    if (!os_.ReadDevice(device_, buffer_, kSector, &bytesRead)) return '?';
    if (bytesRead != kSector) return '#';
    const std::string sector(buffer_, kSector);
    return sector == std::string(kSector, sector[0]) ? sector[0] : '*';
  }

  WindowsPlatform os_;
  std::filesystem::path path_;
  char* buffer_ = nullptr;
  DeviceHandle device_ = kInvalidDevice;
};

TEST_F(WindowsSparseFile, PositionsAboveFourGiBKeepTheirHighHalf) {
  ASSERT_TRUE(Seek(kHighSector));
  EXPECT_EQ(ReadSector(), 'H');
  ASSERT_TRUE(Seek(kLowSector));
  EXPECT_EQ(ReadSector(), 'L');
  ASSERT_TRUE(Seek(0));
  EXPECT_EQ(ReadSector(), '\0');
}

TEST_F(WindowsSparseFile, RefusedNegativePositionLeavesThePositionAlone) {
  ASSERT_TRUE(Seek(kHighSector));
  ASSERT_EQ(ReadSector(), 'H');
  EXPECT_FALSE(Seek(-static_cast<std::int64_t>(kSector)));
  EXPECT_EQ(ReadSector(), 'N');
}

// A read that the end of the device cuts short is one failed read, as on
// the other platforms: nothing counts as read.
TEST_F(WindowsSparseFile, AShortTransferFails) {
  ASSERT_TRUE(Seek(kHighSector + kSector));
  std::uint32_t bytesRead = 1;
  EXPECT_FALSE(os_.ReadDevice(device_, buffer_, 2 * kSector, &bytesRead));
  EXPECT_EQ(os_.LastError(), kErrorReadFault);
  EXPECT_EQ(bytesRead, 0u);
  ASSERT_TRUE(Seek(kHighSector + kSector));
  EXPECT_EQ(ReadSector(), 'N');
}

// Without a high half the low one is a signed position, as on the other
// platforms.
TEST_F(WindowsSparseFile, WithoutAHighHalfTheLowOneIsASignedPosition) {
  std::int32_t* noHigh = nullptr;
  ASSERT_TRUE(os_.SetDevicePosition(
      device_, static_cast<std::int32_t>(kLowSector), noHigh));
  EXPECT_EQ(ReadSector(), 'L');
  ASSERT_TRUE(Seek(kHighSector));
  ASSERT_EQ(ReadSector(), 'H');
  EXPECT_FALSE(os_.SetDevicePosition(device_, -static_cast<std::int32_t>(kSector),
                                     noHigh));
  EXPECT_EQ(ReadSector(), 'N');
}

// A low half of all ones is the call's failure value too; a failure left
// over from an earlier call must not make it look refused.
TEST_F(WindowsSparseFile, LowHalfOfAllOnesIsAPosition) {
  ASSERT_FALSE(Seek(-static_cast<std::int64_t>(kSector)));
  EXPECT_TRUE(Seek(0x1FFFFFFFF));
}

}  // namespace
}  // namespace qv
