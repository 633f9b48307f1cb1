// The number of heads from the paces of consecutive tracks: a cylinder's
// paces must repeat, more than once, and differ far more among themselves
// than from their repeats.
#include "probe/repeating_paces.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

TEST(RepeatingPacesTest, CountsTheHeadsWhosePacesRepeatEveryCylinder) {
  const std::vector<double> six = {0.2961, 0.3047, 0.3133, 0.2729, 0.2803,
                                   0.2877, 0.2961, 0.3047, 0.3133};
  const struct {
    const char* name;
    std::vector<double> paces;
    int heads;
  } cases[] = {
      {"six heads, each seen again", six, 6},
      {"six heads, two seen again", {six.begin(), six.end() - 1}, 6},
      {"an unseen track", {0.30, 0.31, 0, 0.30, 0.31, 0.32, 0.30, 0.31}, 3},
      {"two heads", {0.30, 0.31, 0.30, 0.31}, 2},
      // One repeat could be chance.
      {"six heads, one seen again", {six.begin(), six.end() - 2}, 0},
      // Tracks of one pace: one length, nothing to count.
      {"one length", {0.30, 0.30, 0.30, 0.30, 0.30, 0.30}, 0},
      // Repeats that differ as much as the heads do: jitter, not heads.
      {"repeats no closer than the heads", {0.300, 0.310, 0.320, 0.304, 0.314, 0.316}, 0},
      // Seven repeating tracks, then one off: no number of heads fits all.
      {"a track off the repeats", {0.30, 0.31, 0.32, 0.30, 0.31, 0.32, 0.34, 0.31}, 0},
      // Close heads whose repeats agree within the counter's resolution.
      {"paces a counter step apart", {0.2729, 0.2730, 0.2729, 0.2730}, 0},
      {"nothing seen", {}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HeadsOfTrackPaces(c.paces), c.heads) << c.name;
  }
}

}  // namespace
}  // namespace qv
