// The temporary file beside an output: hidden, unique per process and
// attempt, and never longer than a file name may be.
#include <gtest/gtest.h>

#include <string>

#include "platform/file_system.h"

namespace qv {
namespace {

TEST(TemporaryName, StaysWithinTheLongestNameAndCutsNoCharacter) {
  const std::string accent = "\xC3\xA9";  // é, two bytes
  const struct {
    std::string name;
    std::string expected;
  } cases[] = {
      {"out.json", ".out.json.4242.3.tmp"},
      {std::string(243, 'n'), "." + std::string(243, 'n') + ".4242.3.tmp"},
      {std::string(244, 'n'), "." + std::string(243, 'n') + ".4242.3.tmp"},
      {std::string(255, 'n'), "." + std::string(243, 'n') + ".4242.3.tmp"},
      {std::string(242, 'n') + accent + "x", "." + std::string(242, 'n') + ".4242.3.tmp"},
  };
  for (const auto& c : cases) {
    const std::string name = TemporaryName(c.name, 4242, 3);
    EXPECT_EQ(name, c.expected);
    EXPECT_LE(name.size(), 255u);
  }
  EXPECT_NE(TemporaryName(std::string(255, 'n'), 4242, 3),
            TemporaryName(std::string(255, 'n'), 4242, 4));
}

}  // namespace
}  // namespace qv
