// Each head's length from the paces of its tracks and starts known to the
// block, and in which order a zone's heads come.
#include "estimate/paced_head_lengths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qv {
namespace {

constexpr int kBlock = 8;
constexpr double kStride = 312;
constexpr double kTurnMs = 8.333;
constexpr double kToleranceMs = 0.00005;

// A probe's tracks: the mean read of each, the heads' lengths repeating
// from the first track on, and the starts of `pinned` tracks as a probe
// pins them down, to the block below; the first track begins at `origin`.
struct Tracks {
  std::vector<double> paces;
  std::vector<TrackStartAt> starts;
};

Tracks Made(const std::vector<int>& lengths, int tracks, std::int64_t origin,
            const std::vector<int>& pinned) {
  Tracks t;
  std::vector<std::int64_t> at{origin};
  for (int k = 0; k < tracks; ++k) {
    const int length = lengths[k % lengths.size()];
    t.paces.push_back(kStride * kTurnMs / length);
    at.push_back(at.back() + length);
  }
  for (const int k : pinned) t.starts.push_back({k, at[k] / kBlock * kBlock});
  return t;
}

TEST(PacedHeadLengths, TellsEachHeadsLengthWhereOnlyOneSetFitsPacesAndStarts) {
  const struct {
    const char* name;
    std::vector<int> lengths;
    int mean;
    std::int64_t origin;
    std::vector<int> pinned;
    std::vector<int> expected;
  } cases[] = {
      {"two heads a block apart", {3908, 3900}, 3904, 4096, {1, 12, 23}, {3908, 3900}},
      {"their mean inside a block", {3909, 3901}, 3905, 4101, {1, 12, 23}, {3909, 3901}},
      {"half a block apart", {3906, 3902}, 3904, 4096, {2, 13, 24}, {3906, 3902}},
      {"four heads of which some differ", {3505, 3497, 3505, 3505}, 3503, 800, {1, 12, 23},
       {3505, 3497, 3505, 3505}},
      // The ratio of the paces is as true of lengths a sector longer each:
      // only starts many tracks apart tell the scale.
      {"starts a track apart", {3908, 3900}, 3904, 4096, {1, 2}, {}},
      {"one start", {3908, 3900}, 3904, 4096, {5}, {}},
      {"one length", {3904}, 3904, 4096, {1, 12, 23}, {}},
      // Lengths more than two blocks from the mean are not looked for.
      {"heads far apart", {3960, 3848}, 3904, 4096, {1, 12, 23}, {}},
  };
  for (const auto& c : cases) {
    const Tracks t = Made(c.lengths, 24, c.origin, c.pinned);
    EXPECT_EQ(HeadsFromPaces(t.paces, kToleranceMs, t.starts, c.mean, kBlock, 8), c.expected)
        << c.name;
  }
  // Starts that no set of lengths puts where they lie.
  Tracks t = Made({3908, 3900}, 24, 4096, {1, 12, 23});
  t.starts[1].sector += 3 * kBlock;
  EXPECT_TRUE(HeadsFromPaces(t.paces, kToleranceMs, t.starts, 3904, kBlock, 8).empty());
  // Paces that do not repeat after any number of heads.
  t = Made({3908, 3900}, 24, 4096, {1, 12, 23});
  t.paces[7] = t.paces[0] * 1.001;
  EXPECT_TRUE(HeadsFromPaces(t.paces, kToleranceMs, t.starts, 3904, kBlock, 8).empty());
}

TEST(PacedHeadLengths, PutsTheLengthsInTheOrderOfTheZonesHeads) {
  const std::int64_t zone = 80000;
  const struct {
    const char* name;
    std::vector<int> lengths;  // from the start's track on
    std::int64_t start;
    std::int64_t tolerance;
    std::vector<int> expected;
  } cases[] = {
      {"the zone's first track", {3908, 3900}, zone, 16, {3908, 3900}},
      {"its second head's, a block early", {3900, 3908}, zone + 3908 - 8, 16, {3908, 3900}},
      {"cylinders later", {3900, 3908}, zone + 5 * 7808 + 3908, 16, {3908, 3900}},
      {"four heads", {3497, 3505, 3505, 3505}, zone + 3505, 16, {3505, 3497, 3505, 3505}},
      {"no head's track", {3908, 3900}, zone + 1900, 16, {}},
      {"more than one head's", {3908, 3900}, zone, 4000, {}},
      {"before the zone", {3908, 3900}, zone - 8, 16, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InZoneOrder(c.lengths, c.start, zone, c.tolerance), c.expected) << c.name;
  }
}

TEST(PacedHeadLengths, TakesOnlyLengthsThatThePlacesOfAZoneAgreeOn) {
  EXPECT_EQ(AgreedHeads({{3908, 3900}, {3900, 3908}}, 3904), (std::vector<int>{3908, 3900}));
  EXPECT_TRUE(AgreedHeads({{3908, 3900}, {3909, 3899}}, 3904).empty());
  EXPECT_TRUE(AgreedHeads({{3508, 3500}}, 3904).empty());
  EXPECT_TRUE(AgreedHeads({}, 3904).empty());
}

}  // namespace
}  // namespace qv
