// The period analysis on drives whose heads have track lengths of their
// own: one mean length and the period from it, and the checks that keep
// other rhythms from passing for heads.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "probe/period_analysis.h"

namespace qv {
namespace {

constexpr double kPeriodMs = 60000.0 / 7200;
constexpr int kReads = 2000;

// Strided read times over tracks whose lengths cycle through `lengths` (one
// per head) in one turn each: within a track the stride's passage at that
// track's pace plus `turns` turns, a crossing the rest of its track, the
// switch's `skew` sectors and the way into the next.
struct Heads {
  std::vector<int> lengths;
  int step;
  int turns;
  int skew;
  int first;
  int reads = kReads;
};

std::vector<double> Table(const Heads& h) {
  std::vector<double> ms;
  std::int64_t start = 0;  // of the track that holds the previous read
  std::size_t head = 0;
  std::int64_t at = h.first;
  for (int i = 0; i < h.reads; ++i) {
    const std::int64_t next = at + h.step;
    const double before = kPeriodMs / h.lengths[head];
    if (next < start + h.lengths[head]) {
      ms.push_back(h.turns * kPeriodMs + h.step * before);
    } else {
      const double rest = static_cast<double>(start + h.lengths[head] - at) * before;
      start += h.lengths[head];
      head = (head + 1) % h.lengths.size();
      ms.push_back(h.turns * kPeriodMs + rest +
                   static_cast<double>(next - start + h.skew) * kPeriodMs / h.lengths[head]);
    }
    at = next;
  }
  return ms;
}

double Mean(const std::vector<int>& lengths) {
  double sum = 0;
  for (const int l : lengths) sum += l;
  return sum / static_cast<double>(lengths.size());
}

struct Case {
  const char* name;
  Heads heads;
  std::function<void(std::vector<double>&)> disturb;
  // How near the mean length and the period come: a probe that sees a
  // cylinder or two bounds the mean length only to a share of a stride.
  double sectorsOff = 0.26;
  double periodOff = 1e-4;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class PeriodOfHeads : public testing::TestWithParam<Case> {};

TEST_P(PeriodOfHeads, GivesTheMeanLengthAndThePeriod) {
  const Case& c = GetParam();
  std::vector<double> ms = Table(c.heads);
  if (c.disturb) c.disturb(ms);
  const ProbePeriod p =
      AnalyseProbePeriod(ms.data(), static_cast<int>(ms.size()), c.heads.step);
  ASSERT_TRUE(p.fits()) << TextOf(p.misfit).name;
  const double mean = Mean(c.heads.lengths);
  EXPECT_NEAR(p.trackSectors(), mean, c.sectorsOff);
  EXPECT_EQ(p.turnsWaited, c.heads.turns);
  EXPECT_NEAR(p.periodMs / kPeriodMs, 1, c.periodOff);
}

const std::vector<int> kSixHeads = {3908, 3806, 3707, 3602, 3501, 3405};

// A host that stalls two reads before every third crossing, and that read
// waits a turn: a slow read closer to the last crossing than most tracks
// are long, as a short head's crossing is.
void StallsBeforeCrossings(std::vector<double>& ms) {
  int crossings = 0;
  for (std::size_t i = 2; i < ms.size(); ++i) {
    if (ms[i] > 1.5 && ++crossings % 3 == 0) ms[i - 2] += kPeriodMs;
  }
}

void Jitter(std::vector<double>& ms) {
  std::uint64_t state = 3;
  for (double& t : ms) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    t += (static_cast<double>((state >> 33) % 2001) - 1000.0) * 1e-6;  // +-1 us
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, PeriodOfHeads,
    testing::Values(
        Case{"two heads 4 % apart", {{2279, 2188}, 344, 0, 300, 17}, nullptr},
        Case{"two heads 4 % apart, jitter", {{2279, 2188}, 344, 0, 300, 17}, Jitter},
        Case{"two heads 17 % apart", {{2279, 1950}, 320, 0, 300, 5}, nullptr},
        Case{"three heads", {{1368, 1313, 1340}, 208, 0, 200, 40}, nullptr},
        Case{"four heads, no pace holds a third of the reads",
             {{2279, 2230, 2188, 2150}, 344, 0, 300, 0}, nullptr},
        // Six heads 3 % apart: no pace holds a sixth of the reads, and the
        // mode widened over them spans several heads.
        Case{"six heads, a cylinder and a half at a fine stride",
             {kSixHeads, 128, 0, 300, 0, 248}, nullptr, 20, 5e-3},
        Case{"six heads, a cylinder and a half from another head",
             {kSixHeads, 128, 0, 300, 3 * 3800, 248}, nullptr, 20, 5e-3},
        Case{"six heads, six reads a track", {kSixHeads, 568, 0, 300, 0, 760}, nullptr},
        // The shortest head's crossing comes before the gap most tracks
        // share.
        Case{"five heads 3 % apart", {{3811, 3709, 3598, 3493, 3389}, 168, 0, 300, 0},
             nullptr},
        Case{"two heads, stalls late in tracks", {{2279, 2188}, 344, 0, 300, 17},
             StallsBeforeCrossings}));

// Every crossing to one head's tracks hidden: the tracks on either side
// have no crossing at one end, and a mean pace without them leans to the
// other heads'.
TEST(HeadTracksTest, HeadsWhosePaceGoesUnseenGiveNoPeriodOfTheOthers) {
  const Heads heads{kSixHeads, 568, 0, 300, 0, 760};
  std::vector<double> ms = Table(heads);
  int crossings = 0;
  for (std::size_t i = 1; i < ms.size(); ++i) {
    if (ms[i] > 1.6 && crossings++ % 6 == 1) ms[i] = ms[i - 1];
  }
  const ProbePeriod p =
      AnalyseProbePeriod(ms.data(), static_cast<int>(ms.size()), heads.step);
  if (p.fits()) {
    EXPECT_NEAR(p.periodMs / kPeriodMs, 1, 1e-4);
  }
}

TEST(HeadTracksTest, ACallerThatMeasuresEachHeadGetsNoMeanLength) {
  const std::vector<double> ms = Table({{2279, 2188}, 344, 0, 300, 17});
  EXPECT_EQ(AnalyseProbePeriod(ms.data(), kReads, 344, HeadTracks::kMisfit).meanSectors,
            0);
}

// Other rhythms near the pace that are no head's tracks: the drive has one
// track length, and the analysis must not report a mean of several.
TEST(HeadTracksTest, OtherRhythmsNearThePaceAreNoHeads) {
  const double slower = 1.08;
  struct Disturbed {
    const char* name;
    int step;
    std::function<void(std::vector<double>&)> disturb;
  };
  const Disturbed cases[] = {
      // A run of slower reads in the middle of each track of 17 reads: no
      // crossing before it.
      {"slow stretches inside tracks", 131,
       [&](std::vector<double>& ms) {
         for (int i = 1; i + 12 < kReads; ++i) {
           if (ms[i - 1] > 1.5) {
             for (int j = i + 6; j < i + 12; ++j) ms[j] *= slower;
           }
         }
       }},
      // The read after each crossing alone slower: runs of one read.
      {"one slow read after each crossing", 344,
       [&](std::vector<double>& ms) {
         for (int i = kReads - 1; i > 0; --i) {
           if (ms[i - 1] > 1.5) ms[i] *= slower;
         }
       }},
      // Whole tracks at another pace, but only two of them.
      {"a few tracks at another pace", 344,
       [&](std::vector<double>& ms) {
         int crossings = 0;
         for (int i = 1; i < kReads; ++i) {
           if (ms[i - 1] > 1.5) ++crossings;
           if (crossings >= 3 && crossings < 5 && ms[i] < 1.5) ms[i] *= slower;
         }
       }},
  };
  for (const Disturbed& c : cases) {
    std::vector<double> ms = Table({{2279}, c.step, 0, 300, 17});
    c.disturb(ms);
    const ProbePeriod p = AnalyseProbePeriod(ms.data(), kReads, c.step);
    // A misfit is sound too; a fit has the one length.
    EXPECT_EQ(p.meanSectors, 0) << c.name;
    if (p.fits()) {
      EXPECT_EQ(p.sectorsPerTrack, 2279) << c.name;
    }
  }
}

}  // namespace
}  // namespace qv
