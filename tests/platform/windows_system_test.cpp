// Memory, clocks and the program's own file through the Windows layer.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/windows_platform.h"

namespace qv {
namespace {

// Unbuffered device reads need an aligned buffer, and page alignment meets that for sectors up to
// 4096 bytes. Filling all 4 MiB afterwards shows that the whole range is writable, not just its
// first page.
TEST(WindowsMemory, SectorBufferIsPageAlignedZeroedAndWritable) {
  WindowsPlatform os;
  constexpr std::size_t kBytes = 4194304;
  auto* pages = static_cast<unsigned char*>(os.AllocatePages(kBytes));
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pages) % 4096, 0u);
  EXPECT_TRUE(std::all_of(pages, pages + kBytes,
                          [](unsigned char b) { return b == 0; }));
  std::memset(pages, 0xA5, kBytes);
  os.FreePages(pages);
}

TEST(WindowsClocks, PerformanceCounterIsMonotonicWithSteadyFrequency) {
  WindowsPlatform os;
  const std::int64_t frequency = os.PerformanceFrequency();
  EXPECT_GT(frequency, 0);
  std::int64_t previous = os.PerformanceCounter();
  for (int i = 0; i < 10000; ++i) {
    const std::int64_t now = os.PerformanceCounter();
    // Equal values are allowed because two calls in a row can fall within one count. The assertion
    // ends the test at the first step backwards instead of reporting up to 10000 of them.
    ASSERT_GE(now, previous);
    previous = now;
  }
  EXPECT_EQ(os.PerformanceFrequency(), frequency);
}

// The counters' units: the two millisecond counters must see a pause as
// the performance counter does.
TEST(WindowsClocks, CountersAgreeOnAPause) {
  WindowsPlatform os;
  const std::int64_t counter = os.PerformanceCounter();
  // Both millisecond counters are 32 bits wide and wrap after about 49.7 days. The unsigned
  // subtraction below stays right across a wrap: from 0xFFFFFFF0 to 0xB8 gives 0xC8, which is 200
  // ms.
  const std::uint32_t tick = os.TickCount();
  const std::uint32_t mmTime = os.MultimediaTime();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const double seconds =
      static_cast<double>(os.PerformanceCounter() - counter) /
      static_cast<double>(os.PerformanceFrequency());
  EXPECT_GT(seconds, 0.15);
  // The factor 0.001 turns milliseconds into seconds. The margin of 0.1 s leaves room for coarse
  // timer steps and for the time between the calls, yet a counter in another unit would miss it by
  // far.
  EXPECT_NEAR((os.TickCount() - tick) * 0.001, seconds, 0.1);
  EXPECT_NEAR((os.MultimediaTime() - mmTime) * 0.001, seconds, 0.1);
}

// A calendar time and the file time expected for it, counted in units of 100 ns since the start of
// 1601. The fields run year, month, day of week, day, then the time of day, so {1970, 1, 4, 1,
// ...} is Thursday, 1 January.
struct FileTimeCase {
  SystemTime time;
  std::uint64_t fileTime;
};

TEST(WindowsClocks, SystemTimeToFileTimeOfKnownDates) {
  WindowsPlatform os;
  // The first case is the zero point. The second lies 134774 days later, times 864000000000 units
  // a day. The third falls on a leap day that exists because 2000 is divisible by 400, and its 789
  // ms appear as the final 7890000 units.
  const FileTimeCase cases[] = {
      {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
      {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
      {{2000, 2, 2, 29, 12, 34, 56, 789}, 125963012967890000ull},
  };
  for (const FileTimeCase& c : cases) {
    SCOPED_TRACE(c.time.year);
    // Starts at 1 so that the expected 0 of the 1601 case has to be written by the call.
    std::uint64_t fileTime = 1;
    ASSERT_TRUE(os.SystemTimeToFileTime(c.time, &fileTime));
    EXPECT_EQ(fileTime, c.fileTime);
  }
}

TEST(WindowsClocks, SystemTimeToFileTimeRefusesFieldsOutOfRange) {
  WindowsPlatform os;
  const SystemTime valid{2024, 6, 6, 15, 10, 20, 30, 400};
  // Each copy differs from this valid time in one field, set to the first value beyond its limit.
  // The valid time is converted first, so a refusal can only come from the changed field.
  std::vector<SystemTime> invalid(7, valid);
  invalid[0].year = 1600;
  invalid[1].month = 13;
  invalid[2].day = 0;
  invalid[3].hour = 24;
  invalid[4].minute = 60;
  invalid[5].second = 60;
  invalid[6].milliseconds = 1000;
  std::uint64_t fileTime = 0;
  ASSERT_TRUE(os.SystemTimeToFileTime(valid, &fileTime));
  for (std::size_t i = 0; i < invalid.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(os.SystemTimeToFileTime(invalid[i], &fileTime));
  }
}

// Catches fields taken from the wrong SYSTEMTIME member.
TEST(WindowsClocks, SystemTimeIsTheCurrentUtcTime) {
  WindowsPlatform os;
  const SystemTime now = os.CurrentSystemTime();
  std::uint64_t fileTime = 0;
  ASSERT_TRUE(os.SystemTimeToFileTime(now, &fileTime));
  constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;
  // Brings the system clock to the file time's unit, a ten-millionth of a second, so the two
  // differ only by the distance between their epochs.
  const auto unixTicks =
      std::chrono::duration_cast<std::chrono::duration<std::int64_t,
                                                       std::ratio<1, 10000000>>>(
          std::chrono::system_clock::now().time_since_epoch())
          .count();
  // Converting to double before subtracting keeps a negative difference from wrapping around as
  // unsigned. At this size a double is exact to about 16 units, or 1.6 microseconds, which does
  // not matter against the 10 seconds allowed.
  const double apart =
      (static_cast<double>(fileTime) - static_cast<double>(kUnixEpoch) -
       static_cast<double>(unixTicks)) * 1e-7;
  EXPECT_LT(std::abs(apart), 10.0);
  // Days since 1601-01-01, a Monday.
  EXPECT_EQ(now.dayOfWeek, (fileTime / 864000000000ull + 1) % 7);
}

TEST(WindowsProgram, ModuleFileNameIsTheRunningExecutable) {
  WindowsPlatform os;
  char path[1024];
  const std::uint32_t length = os.ModuleFileName(path, sizeof path);
  ASSERT_GT(length, 0u);
  // The returned length leaves out the terminating zero.
  EXPECT_EQ(length, std::strlen(path));
  std::string name(path);
  // Windows paths ignore case, so the name is lowered before comparing. The lambda takes unsigned
  // char because tolower is undefined for negative values, which UTF-8 bytes would be as plain
  // char.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  EXPECT_TRUE(name.ends_with("\\quenvarix_tests.exe")) << path;
}

// The calls build on each other: the path gives the block's size, the size gives the buffer, and
// the filled buffer is what the version is read from.
TEST(WindowsProgram, OwnVersionBlockCarriesTheProjectVersion) {
  WindowsPlatform os;
  char path[1024];
  ASSERT_GT(os.ModuleFileName(path, sizeof path), 0u);
  const std::uint32_t size = os.FileVersionInfoSize(path);
  ASSERT_GT(size, 0u);
  std::vector<unsigned char> block(size);
  ASSERT_TRUE(os.FileVersionInfo(path, size, block.data()));
  std::uint32_t most = 0;
  std::uint32_t least = 0;
  ASSERT_TRUE(os.QueryFixedFileVersion(block.data(), &most, &least));
  // Each half packs two 16-bit numbers, the first in the high word: 1 and 2 would give 0x00010002.
  EXPECT_EQ(most, std::uint32_t{QV_TEST_VERSION_MAJOR} << 16 | QV_TEST_VERSION_MINOR);
  EXPECT_EQ(least, std::uint32_t{QV_TEST_VERSION_BUILD} << 16 | QV_TEST_VERSION_REVISION);
}

// A program folder named outside every ANSI code page (Hangul is in neither
// 1252 nor 932): the ANSI calls would see question marks there and find no
// file. A copy of this program, run from such a folder, must still read its
// own path and version.
TEST(WindowsProgram, VersionIsFoundInAFolderOutsideTheAnsiCodePage) {
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / u8"quenvarix 한글 測定";
  // The copy keeps the program's file name because the path test run inside it checks for that
  // name.
  const std::filesystem::path copy = folder / "quenvarix_tests.exe";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(self, copy,
                             std::filesystem::copy_options::overwrite_existing);

  WindowsPlatform os;
  const std::u8string utf8 = copy.u8string();
  EXPECT_GT(os.FileVersionInfoSize(reinterpret_cast<const char*>(utf8.c_str())),
            0u);

  // The quotes are needed because the folder name contains spaces. The filter names just two
  // tests; without it the child would run this test as well and start another copy of itself.
  std::wstring commandLine =
      L"\"" + copy.wstring() +
      L"\" --gtest_filter=WindowsProgram.ModuleFileNameIsTheRunningExecutable:"
      L"WindowsProgram.OwnVersionBlockCarriesTheProjectVersion";
  // The handle must be inheritable, and CreateProcessW must be told to inherit, for the child to
  // use NUL as its output. This keeps the child's test report out of this run's.
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  const HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE,
                                 &inheritable, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = nul;
  startup.hStdError = nul;
  PROCESS_INFORMATION child = {};
  // CreateProcessW may write into the command line, so it gets the string's own writable buffer.
  const bool started =
      CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                     0, nullptr, nullptr, &startup, &child);
  CloseHandle(nul);
  ASSERT_TRUE(started) << GetLastError();
  // The exit code is final only once the child has ended, and its executable cannot be deleted
  // before then.
  WaitForSingleObject(child.hProcess, INFINITE);
  // Starts as a failure, so the check below also fails if the exit code cannot be fetched.
  DWORD exitCode = 1;
  GetExitCodeProcess(child.hProcess, &exitCode);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  EXPECT_EQ(exitCode, 0u) << "the copy's own path and version checks failed";
  std::error_code ignored;
  // The error_code overload keeps a failed cleanup from throwing, so leftovers do not fail the
  // test.
  std::filesystem::remove_all(folder, ignored);
}

TEST(WindowsProgram, MissingFileHasNoVersionBlock) {
  WindowsPlatform os;
  // Zero is the failure value of the size query, which is why the tests above insist on more than
  // zero.
  EXPECT_EQ(os.FileVersionInfoSize("C:\\no such folder\\no such file.exe"), 0u);
}

}  // namespace
}  // namespace qv
