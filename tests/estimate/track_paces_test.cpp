// Whether the reads within the tracks of a probe ran at one pace.
#include "estimate/track_paces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace qv {
namespace {

constexpr double kModalMs = 0.670;
constexpr double kMarginMs = 0.25;
constexpr double kCrossingMs = 1.6;
// A stride of 312 sectors on tracks of about 3904 at 7200 rpm.
constexpr double kSectorMs = 312 * 8.333 / (3904.0 * 3904.0);
constexpr double kTickMs = 0.0001;
constexpr int kSkip = 8;

struct Probe {
  std::vector<double> paces;  // track by track, repeating
  int tracks = 24;
  int readsPerTrack = 12;
  double noiseUs = 0;  // completions seen late by a mean of this much
  // Reads this much late in the first tracks of the pattern, where one
  // is seen late on each.
  double hiccupMs = 0;
};

std::vector<double> Reads(const Probe& p) {
  std::vector<double> ms(kSkip, 5.0);
  std::uint64_t state = 12345;
  const auto unit = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (static_cast<double>(state >> 11) + 0.5) / 9007199254740992.0;
  };
  for (int t = 0; t < p.tracks; ++t) {
    const double pace = p.paces[t % p.paces.size()];
    for (int i = 0; i < p.readsPerTrack; ++i) {
      // The clock rounds a read's end to its tick: now and then one up.
      double x = pace + ((t + i) % 4 == 0) * kTickMs;
      if (p.noiseUs > 0) x += -p.noiseUs / 1000 * std::log(unit());
      if (i == 0 && t % p.paces.size() == 0) x += p.hiccupMs;
      ms.push_back(x);
    }
    ms.push_back(kCrossingMs);
  }
  return ms;
}

// A track that a read standing apart cut short holds too few reads to tell
// its pace: unknown, not the mean of the few.
TEST(TrackPaces, ATrackOfTooFewReadsHasNoPace) {
  std::vector<double> ms(kSkip, 5.0);
  for (const auto& [reads, pace] : {std::pair{12, 0.670}, {3, 0.690}, {12, 0.672}}) {
    if (ms.size() > static_cast<std::size_t>(kSkip)) ms.push_back(kCrossingMs);
    ms.insert(ms.end(), reads, pace);
  }
  const std::vector<double> paces = PacesByTrack(
      ms.data(), static_cast<int>(ms.size()), kSkip, kModalMs, kMarginMs);
  ASSERT_EQ(paces.size(), 3u);
  EXPECT_NEAR(paces[0], 0.670, 1e-9);
  EXPECT_LT(paces[1], 0);
  EXPECT_NEAR(paces[2], 0.672, 1e-9);
}

TEST(TrackPaces, TellsHeadsOfTheirOwnLengthsByThePaceWithinTheirTracks) {
  const double block = 8 * kSectorMs;  // a pace 8 sectors of length apart
  const struct {
    const char* name;
    Probe probe;
    TrackPaces expected;
  } cases[] = {
      {"one length", {{kModalMs}}, TrackPaces::kOneLength},
      {"two heads a block apart", {{kModalMs, kModalMs + block}}, TrackPaces::kHeadsDiffer},
      {"two heads half a block apart", {{kModalMs, kModalMs + block / 2}},
       TrackPaces::kHeadsDiffer},
      {"four heads of which two neighbours differ",
       {{kModalMs, kModalMs, kModalMs + block, kModalMs}},
       TrackPaces::kHeadsDiffer},
      {"heads two sectors apart", {{kModalMs, kModalMs + 2 * kSectorMs}},
       TrackPaces::kHeadsDiffer},
      {"completions tens of microseconds late", {{kModalMs, kModalMs + block}, 24, 12, 30},
       TrackPaces::kUnknown},
      {"one length behind the same host", {{kModalMs}, 24, 12, 30}, TrackPaces::kUnknown},
      // A read seen late in each track of the faster head brings its mean
      // to the slower one's: the means agree, the reads do not.
      {"hiccups that even the heads' paces out",
       {{kModalMs, kModalMs + block}, 24, 12, 0, 12 * block},
       TrackPaces::kUnknown},
      {"too few tracks", {{kModalMs}, 4}, TrackPaces::kUnknown},
      {"too few reads in a track", {{kModalMs}, 24, 3}, TrackPaces::kUnknown},
  };
  for (const auto& c : cases) {
    const std::vector<double> ms = Reads(c.probe);
    EXPECT_EQ(JudgeTrackPaces(ms.data(), static_cast<int>(ms.size()), kSkip, kModalMs,
                              kMarginMs, kSectorMs),
              c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace qv
