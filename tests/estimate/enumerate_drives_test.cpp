/*
 * Runs GetDriveDescription and EstimationContext::EnumerateDrives against a fake platform in which
 * a drive is missing, answers, or opens and then fails its query. A path is parsed to a drive
 * number, that number serves as the handle, and the query on it fills the caller's buffer with a
 * descriptor built from the drive's identity. The fixture installs the fake before a test and
 * afterwards expects that no handle is left open. How far an enumeration went is read from the
 * recorded opens, so tests add their drives first and count opens last.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "drive/drive_description.h"
#include "estimate/estimation_context.h"
#include "platform/drive_path.h"
#include "platform/platform.h"
#include "platform/storage_descriptor.h"

namespace qv {
namespace {

// Drives that answer the descriptor query with the identity given to them;
// every other platform call fails.
class DescribedDrives : public Platform {
 public:
  struct Open {
    std::string path;
    std::uint32_t access, share, flags;
  };

  // With answers false the drive still opens but its descriptor query fails, which is a different
  // failure path from a drive that was not added.
  void Add(int drive, const StorageIdentity& identity, bool answers = true) {
    drives_[drive] = {identity, answers};
  }

  // Every attempt is recorded, also one that fails, so the size tells how many drive numbers were
  // tried.
  std::vector<Open> opens;
  std::vector<int> queried;
  // Handles opened and not yet closed. TearDown expects none, so a caller that returns early on a
  // failed query must still close its handle.
  std::set<DeviceHandle> openHandles;

  DeviceHandle OpenDevice(const char* path, std::uint32_t access,
                          std::uint32_t share, std::uint32_t flags) override {
    opens.push_back({path, access, share, flags});
    int drive = 0;
    if (!ParsePhysicalDrivePath(path, &drive) || !drives_.count(drive)) {
      return kInvalidDevice;
    }
    // The drive number doubles as the handle; DeviceControl casts it back to find the drive.
    openHandles.insert(drive);
    return drive;
  }
  bool CloseDevice(DeviceHandle device) override {
    // Erasing gives 1 for an open handle and 0 otherwise, so a second close of the same handle
    // reports failure.
    return openHandles.erase(device) == 1;
  }
  bool DeviceControl(DeviceHandle device, std::uint32_t code, const void* in,
                     std::uint32_t inSize, void* out, std::uint32_t outSize,
                     std::uint32_t* bytesReturned) override {
    const int drive = static_cast<int>(device);
    queried.push_back(drive);
    // Must come before the descriptor is built: the check compares the output buffer as the caller
    // prepared it, and the build overwrites it.
    CheckQuery(code, in, inSize, out, outSize);
    if (!drives_.at(drive).answers) return false;
    *bytesReturned =
        BuildStorageDescriptor(drives_.at(drive).identity, out, outSize);
    return true;
  }

  bool SendCommand(DeviceHandle, DeviceCommand&) override { return false; }
  bool SetDevicePosition(DeviceHandle, std::int32_t, std::int32_t*) override {
    return false;
  }
  bool ReadDevice(DeviceHandle, void*, std::uint32_t,
                  std::uint32_t*) override {
    return false;
  }
  std::uint32_t LastError() override { return kErrorFileNotFound; }
  void* AllocatePages(std::size_t) override { return nullptr; }
  void FreePages(void*) override {}
  std::int64_t PerformanceCounter() override { return 0; }
  std::int64_t PerformanceFrequency() override { return 1; }
  std::uint32_t TickCount() override { return 0; }
  std::uint32_t MultimediaTime() override { return 0; }
  SystemTime CurrentSystemTime() override { return {}; }
  bool SystemTimeToFileTime(const SystemTime&, std::uint64_t*) override {
    return false;
  }
  std::uint32_t ModuleFileName(char*, std::uint32_t) override { return 0; }
  std::uint32_t FileVersionInfoSize(const char*) override { return 0; }
  bool FileVersionInfo(const char*, std::uint32_t, void*) override {
    return false;
  }
  bool QueryFixedFileVersion(const void*, std::uint32_t*,
                             std::uint32_t*) override {
    return false;
  }
  bool UserMayOpenDrives() override { return true; }
  bool BeginPreciseTiming() override { return false; }
  void EndPreciseTiming() override {}

 private:
  struct Drive {
    StorageIdentity identity;
    bool answers;
  };

  // The standard device property query into a zeroed 1040-byte descriptor
  // that carries Version 40 and Size 1040.
  static void CheckQuery(std::uint32_t code, const void* in,
                         std::uint32_t inSize, const void* out,
                         std::uint32_t outSize) {
    EXPECT_EQ(code, kControlStorageQueryProperty);
    // The size has to hold before 12 bytes are read from the input. A failed ASSERT leaves this
    // helper alone; DeviceControl goes on.
    ASSERT_EQ(inSize, 12u);
    EXPECT_EQ(std::vector<unsigned char>(static_cast<const unsigned char*>(in),
                                         static_cast<const unsigned char*>(in) + 12),
              std::vector<unsigned char>(12, 0));
    ASSERT_EQ(outSize, kDescriptorQueryBytes);
    std::vector<unsigned char> expected(kDescriptorQueryBytes, 0);
    // Version lies at offset 0 and Size at offset 4, both little-endian. 1040 is 0x410, so byte 4
    // is 0x10 and byte 5 is 0x04, and the bytes around them stay zero.
    expected[0] = 40;
    expected[4] = kDescriptorQueryBytes & 0xFF;
    expected[5] = kDescriptorQueryBytes >> 8;
    const auto* bytes = static_cast<const unsigned char*>(out);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + outSize), expected);
  }

  std::map<int, Drive> drives_;
};

class EnumerateDrivesTest : public testing::Test {
 protected:
  void SetUp() override { UsePlatform(&drives_); }
  void TearDown() override {
    UsePlatform(nullptr);
    EXPECT_TRUE(drives_.openHandles.empty());
  }

  // The space between the two words of the description comes from the product text, so Disk(3) is
  // expected to read "VENDOR3 DISK".
  static StorageIdentity Disk(int n) {
    return {"VENDOR" + std::to_string(n), " DISK", "", "", kBusTypeAta};
  }

  DescribedDrives drives_;
  EstimationContext context_;
};

TEST_F(EnumerateDrivesTest, OpensForReadingCachedWithTheMixedCasePath) {
  drives_.Add(0, Disk(0));
  char description[kDescriptionBytes];
  ASSERT_TRUE(GetDriveDescription(0, description));
  EXPECT_STREQ(description, "VENDOR0 DISK");
  ASSERT_EQ(drives_.opens.size(), 1u);
  EXPECT_EQ(drives_.opens[0].path, "\\\\.\\PhysicalDrive0");
  EXPECT_EQ(drives_.opens[0].access, kAccessRead);
  EXPECT_EQ(drives_.opens[0].share, kShareRead | kShareWrite);
  EXPECT_EQ(drives_.opens[0].flags, 0u);
}

// Drive 0 was not added and fails at the open; drive 1 opens and fails at the query. Neither may
// write to the caller's buffer.
TEST_F(EnumerateDrivesTest, FailureLeavesTheDescriptionUntouched) {
  drives_.Add(1, Disk(1), /*answers=*/false);
  for (int drive : {0, 1}) {
    char description[kDescriptionBytes] = "before";
    EXPECT_FALSE(GetDriveDescription(drive, description));
    EXPECT_STREQ(description, "before");
  }
}

TEST_F(EnumerateDrivesTest, FillsAtMostAHundredEntries) {
  // One drive more than the list holds, so it is the limit that ends the enumeration and not a
  // missing drive. The count of opens then shows that the extra drive was not even tried.
  for (int n = 0; n <= kMaxDrives; ++n) drives_.Add(n, Disk(n));
  context_.EnumerateDrives();
  EXPECT_EQ(context_.m_driveCount, kMaxDrives);
  for (int n = 0; n < kMaxDrives; ++n) {
    EXPECT_EQ(context_.m_driveNames[n], "VENDOR" + std::to_string(n) + " DISK");
  }
  EXPECT_EQ(drives_.opens.size(), static_cast<std::size_t>(kMaxDrives));
}

// An empty description is still an answer. The entry counts, and the list ends at drive 1, which
// does not open.
TEST_F(EnumerateDrivesTest, ListsADriveWithoutTexts) {
  drives_.Add(0, {"", "", "", "", kBusTypeSata});
  context_.EnumerateDrives();
  EXPECT_EQ(context_.m_driveCount, 1);
  EXPECT_EQ(context_.m_driveNames[0], "");
}

struct MissingDriveCase {
  const char* name;
  bool drive1Opens;  // present, but its query fails
};

class EnumerateDrivesStopTest
    : public EnumerateDrivesTest,
      public testing::WithParamInterface<MissingDriveCase> {};

TEST_P(EnumerateDrivesStopTest, StopsAtTheFirstDriveThatDoesNotAnswer) {
  drives_.Add(0, Disk(0));
  if (GetParam().drive1Opens) drives_.Add(1, Disk(1), /*answers=*/false);
  drives_.Add(2, Disk(2));
  // Marks all entries beforehand, so that one written past the new count would show.
  for (auto& name : context_.m_driveNames) name = "earlier";

  context_.EnumerateDrives();

  EXPECT_EQ(context_.m_driveCount, 1);
  EXPECT_EQ(context_.m_driveNames[0], "VENDOR0 DISK");
  EXPECT_EQ(context_.m_driveNames[1], "earlier");
  EXPECT_EQ(context_.m_driveNames[2], "earlier");
  // Drive 0 and the failing drive 1 were tried. Drive 2 is present and would answer, but lies
  // behind the gap.
  EXPECT_EQ(drives_.opens.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Drive1, EnumerateDrivesStopTest,
    testing::Values(MissingDriveCase{"Missing", false},
                    MissingDriveCase{"Unanswering", true}),
    [](const testing::TestParamInfo<MissingDriveCase>& info) {
      // GoogleTest takes only letters, digits and underscores in this suffix, which limits what a
      // case may be called.
      return info.param.name;
    });

TEST_F(EnumerateDrivesTest, NoDriveZeroGivesAnEmptyList) {
  drives_.Add(1, Disk(1));
  context_.EnumerateDrives();
  EXPECT_EQ(context_.m_driveCount, 0);
}

}  // namespace
}  // namespace qv
