// The heads' order of a zone from the places inside it, each of which met
// the heads' lengths from a track start of its own.
#include "estimate/zone_head_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qv {
namespace {

// A zone of heads 1672/1605 from sector 500000 on: its cylinders begin at
// 500000 + k x 3277, head 1's tracks 1672 later.
TEST(HeadOrderFromPlaces, TellsTheOrderFromTheZonesFirstSector) {
  const std::int64_t zone = 500000;
  const std::vector<int> heads = {1672, 1605};
  const std::vector<int> fromSecond = {1605, 1672};
  const std::int64_t cylinder = 3277;
  const struct {
    const char* name;
    std::vector<std::vector<int>> met;
    std::vector<std::int64_t> starts;
    std::vector<int> order;
  } cases[] = {
      {"a place from head 0's track", {heads}, {zone + 40 * cylinder}, heads},
      {"a place from head 1's track", {fromSecond}, {zone + 40 * cylinder + 1672}, heads},
      {"two that agree",
       {fromSecond, heads},
       {zone + 9 * cylinder + 1672, zone + 70 * cylinder},
       heads},
      {"two that disagree",
       {heads, heads},
       {zone + 9 * cylinder, zone + 70 * cylinder + 1672},
       {}},
      // A start at none of the zone's tracks belies its first sector.
      {"a start off the tracks",
       {heads, heads},
       {zone + 9 * cylinder, zone + 40 * cylinder + 800},
       {}},
      {"none", {}, {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HeadOrderFromPlaces(c.met, c.starts, zone), c.order) << c.name;
  }
  // Three heads, met from the last one's track.
  EXPECT_EQ(HeadOrderFromPlaces({{1301, 1368, 1322}}, {zone + 5 * 3991 + 1368 + 1322}, zone),
            (std::vector<int>{1368, 1322, 1301}));
}

}  // namespace
}  // namespace qv
