// The CPU latency request of the Linux layer: a 0 written to
// DEVROOT/cpu_dma_latency, held open until the hold ends, and nothing when
// the file cannot be opened.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/linux/linux_platform.h"
#include "tests/platform/linux_fake_system_calls.h"
#include "tests/platform/linux_temp_dir.h"

namespace qv {
namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(LinuxPreciseTiming, WritesOneZeroLatencyAndHoldsItUntilTheEnd) {
  TempDir dev;
  ASSERT_TRUE(dev.ok());
  const std::string request = dev.Write("cpu_dma_latency", "");
  FakeSystemCalls calls;
  LinuxPlatformOptions options;
  options.devRoot = dev.path();
  options.sysfsRoot = dev.path() + "/no-sysfs";
  options.calls = &calls;
  LinuxPlatform platform(std::vector<std::string>{}, options);
  ASSERT_TRUE(platform.BeginPreciseTiming());
  EXPECT_TRUE(platform.BeginPreciseTiming());  // held already: no second request
  EXPECT_EQ(Contents(request), std::string(4, '\0'));
  EXPECT_EQ(calls.writes(), 1);
  ASSERT_EQ(calls.opens().size(), 1u);
  EXPECT_EQ(calls.opens()[0].path, request);
  EXPECT_EQ(calls.opens()[0].flags & O_ACCMODE, O_WRONLY);
  platform.EndPreciseTiming();
  platform.EndPreciseTiming();
  // Ended, a new hold asks again.
  EXPECT_TRUE(platform.BeginPreciseTiming());
  EXPECT_EQ(calls.opens().size(), 2u);
  platform.EndPreciseTiming();

  std::filesystem::remove(request);
  EXPECT_FALSE(platform.BeginPreciseTiming());
  EXPECT_EQ(calls.writes(), 2);
}

}  // namespace
}  // namespace qv
