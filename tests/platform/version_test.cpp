/*
 * Checks how the running executable's version is read and how VersionCache turns it into text.
 * FakeVersionBlock replaces the platform and takes two version words through the steps of a read:
 * module path, block size, block content, fixed version. Its `failure` picks the step that breaks
 * and its `reads` counts attempts, which lets the cache tests tell a new read from a kept text.
 * The last test goes without the fake and reads the test program's own record.
 */
#include "platform/version.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "platform/forwarding_platform.h"
#include "platform/version_cache.h"
#include "tests/support/platform_override.h"

namespace qv {
namespace {

constexpr char kProgramPath[] = "/opt/quenvarix/Quenvarix.exe";

enum class Failure { kNone, kModuleName, kNoBlock, kBlockRead, kQuery };

// An executable whose version block carries the two fixed-version words, or
// whose reading fails at one step. Safe for concurrent readers.
class FakeVersionBlock : public ForwardingPlatform {
 public:
  FakeVersionBlock(std::uint32_t most, std::uint32_t least)
      : ForwardingPlatform(NativePlatform()), most_(most), least_(least) {}

  // Atomic because the concurrent test may read through this object from several threads at once.
  // `reads` goes up in ModuleFileName, the first step, and so counts attempts even when a later
  // step fails.
  std::atomic<Failure> failure{Failure::kNone};
  std::atomic<int> reads{0};
  std::atomic<std::uint32_t> nameBufferSize{0};
  std::atomic<bool> askedForOtherFile{false};

  std::uint32_t ModuleFileName(char* buffer, std::uint32_t size) override {
    ++reads;
    nameBufferSize = size;
    if (failure == Failure::kModuleName) return 0;
    std::strcpy(buffer, kProgramPath);
    return sizeof kProgramPath - 1;
  }
  std::uint32_t FileVersionInfoSize(const char* path) override {
    NotePath(path);
    return failure == Failure::kNoBlock ? 0 : kBlockSize;
  }
  bool FileVersionInfo(const char* path, std::uint32_t size,
                       void* block) override {
    NotePath(path);
    // The size must be the one FileVersionInfoSize reported. Only the first 8 of those 64 bytes
    // are written, and QueryFixedFileVersion reads them back.
    if (failure == Failure::kBlockRead || size != kBlockSize) return false;
    const std::uint32_t words[2] = {most_, least_};
    std::memcpy(block, words, sizeof words);
    return true;
  }
  bool QueryFixedFileVersion(const void* block, std::uint32_t* most,
                             std::uint32_t* least) override {
    if (failure == Failure::kQuery) return false;
    std::uint32_t words[2];
    std::memcpy(words, block, sizeof words);
    *most = words[0];
    *least = words[1];
    return true;
  }

 private:
  static constexpr std::uint32_t kBlockSize = 64;
  void NotePath(const char* path) {
    if (std::strcmp(path, kProgramPath) != 0) askedForOtherFile = true;
  }
  const std::uint32_t most_;
  const std::uint32_t least_;
};

struct ReadCase {
  const char* name;
  Failure failure;
  std::uint64_t expected;
};

// The first word goes into the high half: 0x00000001 and 0x00050002 pack to 0x0000000100050002. A
// failure at whichever step gives 0.
const ReadCase kReadCases[] = {
    {"packs both words", Failure::kNone, 0x0000000100050002ull},
    {"no executable path", Failure::kModuleName, 0},
    {"no version block", Failure::kNoBlock, 0},
    {"block unreadable", Failure::kBlockRead, 0},
    {"no fixed version in the block", Failure::kQuery, 0},
};

TEST(VersionTest, ReadsTheRunningExecutable) {
  FakeVersionBlock program(0x00000001, 0x00050002);
  PlatformOverride use(program);
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.name);
    program.failure = c.failure;
    EXPECT_EQ(ReadModuleFileVersion(), c.expected);
  }
  EXPECT_EQ(program.nameBufferSize, 1024u);
  EXPECT_FALSE(program.askedForOtherFile);
}

struct TextCase {
  std::uint32_t most;
  std::uint32_t least;
  const char* text;
};

// The parts are the high and low 16 bits of `most` and the high 16 of `least`: 0x00010002 and
// 0x00030004 give 1, 2, 3 and drop the 4. Parts with the top bit set, such as 0x8000, would come
// out negative if they were treated as signed.
const TextCase kTextCases[] = {
    {0x00000001, 0x00050002, "0.1.5"},
    {0x00010002, 0x00030004, "1.2.3"},  // the revision never shows
    {0xFFFFFFFF, 0xFFFFFFFF, "65535.65535.65535"},
    {0x80008000, 0x80000000, "32768.32768.32768"},
};

TEST(VersionTest, ShowsThreeUnsignedParts) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.text);
    FakeVersionBlock program(c.most, c.least);
    PlatformOverride use(program);
    // A new cache for each case, since one that has read a version keeps it.
    VersionCache cache;
    EXPECT_STREQ(cache.Text(), c.text);
  }
}

TEST(VersionTest, RetriesUntilTheReadSucceedsThenKeepsIt) {
  FakeVersionBlock program(0x00000001, 0x00050002);
  program.failure = Failure::kNoBlock;
  PlatformOverride use(program);
  VersionCache cache;

  const char* unknown = cache.Text();
  EXPECT_STREQ(unknown, "0.0.0");
  EXPECT_STREQ(cache.Text(), "0.0.0");
  EXPECT_EQ(program.reads, 2);

  program.failure = Failure::kNone;
  const char* known = cache.Text();
  EXPECT_STREQ(known, "0.1.5");
  EXPECT_EQ(program.reads, 3);

  // A further read would now fail, so an unchanged pointer and count show that none took place.
  program.failure = Failure::kQuery;
  EXPECT_EQ(cache.Text(), known);
  EXPECT_EQ(program.reads, 3) << "a known version is not read again";
  EXPECT_STREQ(known, "0.1.5");
  // The text handed out before the read succeeded must stay readable, as a caller may still hold
  // that pointer.
  EXPECT_STREQ(unknown, "0.0.0");
}

TEST(VersionTest, ConcurrentFirstCallersShareOneText) {
  constexpr int kCallers = 16;
  FakeVersionBlock program(0x00010002, 0x00030004);
  PlatformOverride use(program);
  VersionCache cache;
  // Holds the threads until all 16 have arrived, so that their first calls to Text can overlap.
  // `texts` has its full size beforehand, and each thread writes its own element.
  std::latch start(kCallers);
  std::vector<const char*> texts(kCallers);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&, i] {
      start.arrive_and_wait();
      texts[i] = cache.Text();
    });
  }
  for (std::thread& caller : callers) caller.join();
  for (const char* text : texts) {
    // Compares pointers, not characters: the callers must get the same stored text.
    EXPECT_EQ(text, texts[0]);
    EXPECT_STREQ(text, "1.2.3");
  }
}

// The version record built into this very test program from the project's
// version, read through the native platform.
TEST(VersionTest, TestProgramCarriesTheProjectVersion) {
  EXPECT_EQ(ReadModuleFileVersion(), std::uint64_t{QV_PROJECT_VERSION});
  VersionCache cache;
  EXPECT_STREQ(cache.Text(), QV_PROJECT_VERSION_TEXT);
  EXPECT_STREQ(GetVersionString(), QV_PROJECT_VERSION_TEXT);
}

}  // namespace
}  // namespace qv
