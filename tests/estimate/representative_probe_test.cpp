// Which probe of a sweep stands for its zone in the picture.
#include "estimate/representative_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// Gives each speed a stride of its own step, 50, 51, 52 and so on. A speed of -1 stands for a
// stride that failed.
ZoneStrides StridesWithSpeeds(const std::vector<double>& rpms) {
  ZoneStrides strides;
  for (const double rpm : rpms) {
    strides.stride[strides.count].step = 50 + strides.count;
    strides.stride[strides.count].rpm = rpm;
    ++strides.count;
  }
  return strides;
}

// With no central value the mean is taken over the successes alone: 7000, 7150 and 7400 give
// 7183.3, nearest to 7150 at index 1. Counting the -1 would pull the mean down to about 5387 and
// choose index 0. Among equal read counts the earlier probe wins, and -1 is returned when there is
// nothing to choose.
TEST(RepresentativeStride, NearestTheCentralValueElseTheMeanElseTheLongestProbe) {
  const struct Case {
    const char* name;
    std::vector<double> rpms;
    double central;
    std::vector<int> readCounts;
    int expected;
  } cases[] = {
      {"nearest the central value", {7300, 7190, 7202, -1}, 7200.4,
       {4096, 4096, 4096, 4096}, 2},
      {"failed strides never stand for the zone", {-1, 7100, -1}, 7200,
       {4096, 4096, 4096}, 1},
      {"a tie goes to the earlier stride", {7190, 7210}, 7200, {4096, 4096}, 0},
      {"no central value: nearest the mean of the successes", {7000, 7150, -1, 7400},
       0, {4096, 4096, 4096, 4096}, 1},
      {"no success: the probe that read the most", {-1, -1, -1}, 0,
       {12, 4096, 4096}, 1},
      {"nothing read at all", {-1, -1}, 0, {0, 0}, -1},
      {"no strides", {}, 0, {}, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RepresentativeStride(StridesWithSpeeds(c.rpms), c.central,
                                   c.readCounts),
              c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace qv
