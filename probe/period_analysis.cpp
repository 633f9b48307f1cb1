#include "probe/period_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "probe/head_paces.h"
#include "probe/most_within.h"
#include "probe/repeating_paces.h"
#include "probe/upper_median.h"

namespace qv {

namespace {

// A rhythm needs some tracks to show itself.
constexpr int kFewestReads = 64;
constexpr int kFewestCrossings = 4;
// The interval that most reads share must hold at least this share of them.
constexpr double kLeastModalShare = 0.3;
// Of the crossings found, this share must fit one track length and phase.
constexpr double kLeastFittingShare = 0.9;
// Fewer than this many reads per track leave too few within-track reads.
constexpr int kFewestReadsPerTrack = 3;
// Spindles turn between these speeds; the smallest number of waited turns
// that lands a period inside is the one taken.
constexpr double kSlowestRpm = 3000;
constexpr double kFastestRpm = 30000;

// How far two times of the same kind may lie apart at the least: the
// counter's resolution and a few per mille.
double Closeness(double ms) { return std::max(0.004, 0.003 * ms); }
// Wider windows for the mode when the host's jitter spreads the times, as a
// share of the time.
constexpr double kWiderWindows[] = {0.01, 0.03, 0.06};
// Times further than this many robust deviations from the mode are not its
// jitter.
constexpr double kJitterDeviations = 4;

struct Mode {
  double value = 0;
  int count = 0;
  double closeness = 0;  // how far a time of the mode's kind may lie from it
};

// The densest window of `width(t)` over the sorted times: its first index
// and its size.
template <typename Width>
std::pair<std::size_t, int> DensestWindow(const std::vector<double>& sorted,
                                          Width width) {
  std::size_t end = 0;
  std::size_t bestBegin = 0;
  int best = 0;
  for (std::size_t begin = 0; begin < sorted.size(); ++begin) {
    const double limit = sorted[begin] + width(sorted[begin]);
    end = std::max(end, begin);
    while (end < sorted.size() && sorted[end] <= limit) ++end;
    if (static_cast<int>(end - begin) > best) {
      best = static_cast<int>(end - begin);
      bestBegin = begin;
    }
  }
  return {bestBegin, best};
}

// The time that most reads share: the densest narrow window, widened while
// too few reads fall in it (a jittery host), then the mean of the times
// around its centre within their own spread.
Mode ModalTime(std::vector<double> sorted) {
  std::sort(sorted.begin(), sorted.end());
  Mode mode;
  if (sorted.empty()) return mode;
  auto [begin, count] =
      DensestWindow(sorted, [](double t) { return 2 * Closeness(t); });
  for (const double share : kWiderWindows) {
    if (count >= kLeastModalShare * sorted.size()) break;
    std::tie(begin, count) =
        DensestWindow(sorted, [share](double t) { return 2 * share * t; });
  }
  double centre = 0;
  for (std::size_t i = begin; i < begin + count; ++i) centre += sorted[i];
  centre /= count;
  const double window = std::max(sorted[begin + count - 1] - centre,
                                 centre - sorted[begin]);
  std::vector<double> deviations;
  for (const double t : sorted) {
    if (std::fabs(t - centre) <= window) deviations.push_back(std::fabs(t - centre));
  }
  std::nth_element(deviations.begin(),
                   deviations.begin() + deviations.size() / 2, deviations.end());
  const double spread = 1.4826 * deviations[deviations.size() / 2];
  mode.closeness = std::max(Closeness(centre), kJitterDeviations * spread);
  for (int pass = 0; pass < 2; ++pass) {
    double sum = 0;
    int n = 0;
    for (const double t : sorted) {
      if (std::fabs(t - centre) > mode.closeness) continue;
      sum += t;
      ++n;
    }
    centre = sum / n;
    mode.count = n;
  }
  mode.value = centre;
  return mode;
}

// The most frequent pair of neighbouring gaps (g, g + 1) between events.
int CommonGap(const std::vector<int>& events) {
  std::vector<int> counts;
  for (std::size_t j = 1; j < events.size(); ++j) {
    const int gap = events[j] - events[j - 1];
    if (gap >= static_cast<int>(counts.size())) counts.resize(gap + 2, 0);
    ++counts[gap];
  }
  int best = 0;
  int bestGap = 0;
  for (int g = kFewestReadsPerTrack; g + 1 < static_cast<int>(counts.size()); ++g) {
    if (counts[g] + counts[g + 1] > best) {
      best = counts[g] + counts[g + 1];
      bestGap = g;
    }
  }
  return bestGap;
}

struct Crossing {
  int read;
  int track;  // tracks since the first crossing
};

// The events that follow each other a track apart; events closer than
// `shortest` reads to the last one taken are left out, and a longer gap
// counts the tracks whose crossing went unseen. One closer than the common
// gap (a short head's track) is a crossing only when the next event does
// not lie closer still: else it came within the track, and the next one
// crosses.
std::vector<Crossing> CrossingChain(const std::vector<int>& events, int gap,
                                    int shortest, double readsPerTrack) {
  std::vector<Crossing> chain;
  for (std::size_t k = 0; k < events.size(); ++k) {
    const int e = events[k];
    if (chain.empty()) {
      chain.push_back({e, 0});
      continue;
    }
    const int d = e - chain.back().read;
    if (d < shortest) continue;
    if (d < gap && k + 1 < events.size() && events[k + 1] - e < shortest) continue;
    const int tracks =
        d <= gap + 1 ? 1 : static_cast<int>(std::lround(d / readsPerTrack));
    chain.push_back({e, chain.back().track + std::max(tracks, 1)});
  }
  return chain;
}

// How many crossings a track length of `spt` sectors fits: the crossing read
// of track n lies at most one stride past the track's first sector, so
// read x step - n x spt must fall inside one window of a stride's width.
int FittingCrossings(const std::vector<Crossing>& chain, int step,
                     std::int64_t spt, std::vector<std::int64_t>& scratch) {
  scratch.clear();
  for (const Crossing& c : chain) {
    scratch.push_back(static_cast<std::int64_t>(c.read) * step -
                      static_cast<std::int64_t>(c.track) * spt);
  }
  return MostWithin(scratch, step);
}

// With `heads` heads of their own track lengths a track starts before or
// after where the mean length puts it, but each head's tracks lie a whole
// cylinder apart: each head's crossings must fall inside a window of its
// own.
int FittingCylinderCrossings(const std::vector<Crossing>& chain, int step,
                             int heads, std::int64_t cylinder,
                             std::vector<std::int64_t>& scratch) {
  int fitting = 0;
  for (int head = 0; head < heads; ++head) {
    scratch.clear();
    for (const Crossing& c : chain) {
      if (c.track % heads != head) continue;
      scratch.push_back(static_cast<std::int64_t>(c.read) * step -
                        static_cast<std::int64_t>(c.track / heads) * cylinder);
    }
    fitting += MostWithin(scratch, step);
  }
  return fitting;
}

struct TrackFit {
  bool fits = false;
  int crossings = 0;
  std::int64_t sectorsPerTrack = 0;
  // The mean track length: a fraction where the heads' lengths differ.
  double meanSectors = 0;
  std::vector<Crossing> chain;
};

// The cylinder length that the most crossings fit for `heads` heads near
// `guess` sectors per track; kept when it fits as many as one track length
// does, which pins the mean length down to a fraction of a sector.
void FitCylinders(int heads, double guess, int step, TrackFit& result) {
  const std::int64_t low = static_cast<std::int64_t>(guess * heads * 0.97);
  const std::int64_t high = static_cast<std::int64_t>(guess * heads * 1.03) + 1;
  std::vector<std::int64_t> scratch;
  int best = 0;
  std::vector<std::int64_t> bestCylinders;
  for (std::int64_t cylinder = std::max<std::int64_t>(low, 1); cylinder <= high; ++cylinder) {
    const int fit = FittingCylinderCrossings(result.chain, step, heads, cylinder, scratch);
    if (fit > best) {
      best = fit;
      bestCylinders.clear();
    }
    if (fit == best) bestCylinders.push_back(cylinder);
  }
  if (best == 0 || best < result.crossings) return;
  // Every length in a range fits as many: the crossings bound the length
  // from both sides, and the middle of the range is the best guess.
  result.crossings = best;
  result.meanSectors =
      static_cast<double>(bestCylinders[(bestCylinders.size() - 1) / 2] +
                          bestCylinders[bestCylinders.size() / 2]) /
      (2.0 * heads);
  result.sectorsPerTrack = std::llround(result.meanSectors);
}

// The track length that the events, taken as track crossings, fit best;
// fits is false when too few of them follow each other a track apart. An
// event closer than `shortest` times the common gap to the last crossing
// taken is no crossing.
TrackFit FitTracks(const std::vector<int>& events, int count, int step, int heads,
                   double shortest = 1) {
  TrackFit result;
  const int gap = CommonGap(events);
  if (static_cast<int>(events.size()) < kFewestCrossings || gap == 0) {
    return result;
  }
  // First guess of the reads per track: the common gaps, weighted.
  int shortGaps = 0;
  int longGaps = 0;
  for (std::size_t j = 1; j < events.size(); ++j) {
    const int d = events[j] - events[j - 1];
    shortGaps += d == gap;
    longGaps += d == gap + 1;
  }
  const double readsPerTrack =
      gap + static_cast<double>(longGaps) / (shortGaps + longGaps);
  const std::vector<Crossing> chain = CrossingChain(
      events, gap, static_cast<int>(std::floor(gap * shortest)), readsPerTrack);
  const int tracks = chain.back().track;
  if (static_cast<int>(chain.size()) < kFewestCrossings || tracks == 0 ||
      chain.size() < 0.5 * (count / readsPerTrack) - 1) {
    return result;
  }

  // The whole track length that the most crossings fit, near the guess from
  // the first and last crossing.
  const double guess =
      static_cast<double>(chain.back().read - chain.front().read) * step / tracks;
  const std::int64_t low =
      std::max<std::int64_t>(1, static_cast<std::int64_t>(guess * 0.97));
  const std::int64_t high = static_cast<std::int64_t>(guess * 1.03) + 1;
  std::vector<std::int64_t> scratch;
  for (std::int64_t spt = low; spt <= high; ++spt) {
    const int fit = FittingCrossings(chain, step, spt, scratch);
    if (fit > result.crossings ||
        (fit == result.crossings && std::fabs(spt - guess) <
                                        std::fabs(result.sectorsPerTrack - guess))) {
      result.crossings = fit;
      result.sectorsPerTrack = spt;
    }
  }
  result.chain = chain;
  result.meanSectors = static_cast<double>(result.sectorsPerTrack);
  if (heads > 1) FitCylinders(heads, guess, step, result);
  result.fits = result.crossings >= kLeastFittingShare * chain.size() &&
                result.sectorsPerTrack >= kFewestReadsPerTrack * step;
  return result;
}

// The events split into groups of equal times (each with enough members to
// show tracks), then all events together. A jittery host makes groups of its
// own, larger than the crossings' one: all are tried.
std::vector<std::vector<int>> EventGroups(const std::vector<int>& events,
                                          const double* ms, double jitter) {
  std::vector<int> byTime = events;
  std::sort(byTime.begin(), byTime.end(),
            [ms](int a, int b) { return ms[a] < ms[b]; });
  std::vector<std::vector<int>> groups;
  for (std::size_t begin = 0; begin < byTime.size();) {
    const double limit =
        ms[byTime[begin]] + 2 * std::max(jitter, Closeness(ms[byTime[begin]]));
    std::size_t end = begin;
    while (end < byTime.size() && ms[byTime[end]] <= limit) ++end;
    if (static_cast<int>(end - begin) >= kFewestCrossings) {
      std::vector<int> group(byTime.begin() + begin, byTime.begin() + end);
      std::sort(group.begin(), group.end());
      groups.push_back(std::move(group));
    }
    begin = end;
  }
  groups.push_back(events);
  return groups;
}

// The times of reads within a track: the mode, and on a disk whose physical
// sectors hold several logical blocks, a second level one physical sector
// away. A read ends when its physical sector has passed, so a stride that is
// no whole number of physical sectors gives intervals of the stride rounded
// down and up to whole ones; only their mean over a track is the platter's
// pace.
struct Levels {
  double mode = 0;
  double low = 0;
  double high = 0;
  // Heads with tracks of their own length, each with its own pace between
  // low and high; 1 on most drives.
  int heads = 1;
  double Off(double t) const { return t < low ? low - t : t > high ? t - high : 0; }
};

// Logical sectors per physical one on the disks that have them (4096 bytes).
constexpr int kPhysicalSectors = 8;
// The second level holds at least this share of the reads.
constexpr double kLeastLevelShare = 0.05;

Levels PhysicalSectorLevels(const double* ms, int count, int step, const Mode& mode) {
  Levels levels{mode.value, mode.value, mode.value};
  const int down = step / kPhysicalSectors * kPhysicalSectors;
  if (step % kPhysicalSectors == 0 || down == 0) return levels;
  const int up = down + kPhysicalSectors;
  // The mode is one of the two; the other lies where the same pace puts it.
  for (const double other : {mode.value * up / down, mode.value * down / up}) {
    int n = 0;
    for (int i = 0; i < count; ++i) n += std::fabs(ms[i] - other) <= mode.closeness;
    if (n >= kLeastLevelShare * count) {
      levels.low = std::min(mode.value, other);
      levels.high = std::max(mode.value, other);
      return levels;
    }
  }
  return levels;
}

// Heads of their own track lengths add paces of their own beside the mode.
// Where no pace held enough reads for a narrow mode, the widened one may
// span the paces of several heads: then those paces.
Levels WithinTrackLevels(const double* ms, int count, int step, const Mode& mode,
                         HeadTracks heads) {
  Levels levels = PhysicalSectorLevels(ms, count, step, mode);
  if (heads == HeadTracks::kMisfit) return levels;
  const double narrow = Closeness(mode.value);
  const bool widened = mode.closeness > narrow;
  std::vector<double> known;
  if (!widened) {
    known.push_back(mode.value);
    if (levels.low < mode.value) known.push_back(levels.low);
    if (levels.high > mode.value) known.push_back(levels.high);
  }
  const std::vector<double> paces = OtherHeadPaces(
      ms, count, mode.value, known, widened ? narrow : mode.closeness);
  for (const double pace : paces) {
    levels.low = std::min(levels.low, pace);
    levels.high = std::max(levels.high, pace);
  }
  // A widened mode with one narrow pace in it is still one head's.
  levels.heads = std::max<int>(1, static_cast<int>(paces.size()) + (widened ? 0 : 1));
  return levels;
}

// A head's track is at least this share of the common one.
constexpr double kShortestHeadTrack = 0.8;

// Each track's mean interval, in order from the one before the first
// crossing to the one after the last, 0 where a crossing went unseen or too
// few reads show it: the read right after a crossing, and any read off the
// within-track levels, are left out.
std::vector<double> PacesOfTracks(const double* ms, int count,
                                  const std::vector<Crossing>& chain,
                                  const Levels& levels, double margin) {
  std::vector<double> paces;
  if (chain.empty()) return paces;
  paces.assign(chain.back().track + 2, 0);
  const auto pace = [&](int begin, int end, std::size_t track) {
    double sum = 0;
    int reads = 0;
    for (int i = begin; i < end; ++i) {
      if (levels.Off(ms[i]) > margin) continue;
      sum += ms[i];
      ++reads;
    }
    if (reads >= kFewestReadsPerTrack) paces[track] = sum / reads;
  };
  pace(0, chain.front().read, 0);
  for (std::size_t j = 1; j < chain.size(); ++j) {
    if (chain[j].track != chain[j - 1].track + 1) continue;
    pace(chain[j - 1].read + 2, chain[j].read, chain[j - 1].track + 1);
  }
  pace(chain.back().read + 2, count, chain.back().track + 1);
  return paces;
}

// A crossing costs the switch to the next track, a large part of a
// millisecond; anything that close to the interval is its jitter. A mode
// widened over the narrow paces of several heads spreads over their paces,
// not over jitter: where the heads' paces hold all but about a read per
// track, jitter is what lies around them.
double CrossingMargin(const double* ms, int count, const Mode& mode, const Levels& levels) {
  const double wide = std::max(0.05, 3 * mode.closeness);
  const double narrow = std::max(0.05, 3 * Closeness(mode.value));
  if (levels.heads == 1 || !(narrow < wide)) return wide;
  int off = 0;
  for (int i = 0; i < count; ++i) off += levels.Off(ms[i]) > narrow;
  return off * kFewestReadsPerTrack <= count ? narrow : wide;
}

// The within-track pace needs this many reads that show it.
constexpr int kFewestPacedReads = 32;
// No spindle turns slower than this (3000 rpm).
constexpr double kLongestTurnMs = 20;

// The within-track interval from the time between two reads of one track:
// t(b) - t(a - 1) over b - a + 1 reads, where a - 1 and b are reads at the
// within-track levels, never a crossing. Whatever a completion's jitter,
// only the two ends' remains, and it does not lean either way; both ends
// waited alike, so a host that wakes later after longer waits adds the same
// to each. Reads between them may be anything that keeps the platter's
// schedule (a cache answer while commands arrive in time, a completion seen
// late), but not a read that waited a turn more or less: that ends one
// stretch of the track, and the next begins after it. 0 when too few reads
// show the pace: a cache answering every other read leaves no stretch.
double TrackPacedInterval(const double* ms, const std::vector<Crossing>& chain,
                          const Levels& levels, double margin, std::int64_t spt,
                          int step) {
  // A read that waited a turn more or less stands this far apart: half a
  // turn when commands arrive in time (the pace times the track is a
  // spindle's period), else a fifth of the interval, which holds one to a
  // few turns.
  const double inTimeTurn = levels.mode * static_cast<double>(spt) / step;
  const bool waiting = inTimeTurn > kLongestTurnMs;
  const double apart = waiting ? 0.2 * levels.mode : 0.5 * inTimeTurn;
  double sum = 0;
  std::int64_t reads = 0;
  // Heads of their own lengths pace their tracks apart: each head counts
  // once, so that neither the longer tracks' more reads nor a cylinder seen
  // in part lean the mean.
  std::vector<double> headMeans(levels.heads, 0);
  std::vector<int> headTracks(levels.heads, 0);
  for (std::size_t j = 1; j < chain.size(); ++j) {
    if (chain[j].track != chain[j - 1].track + 1) continue;
    const double sumBefore = sum;
    const std::int64_t readsBefore = reads;
    int first = -1;  // the paced read whose end starts the stretch
    int last = -1;
    bool afterWild = true;  // the read before crossed or waited a turn
    const auto close = [&] {
      if (first >= 0 && last > first) {
        for (int i = first + 1; i <= last; ++i) sum += ms[i];
        reads += last - first;
      }
      first = last = -1;
    };
    for (int i = chain[j - 1].read + 1; i < chain[j].read; ++i) {
      const bool wild = ms[i] > levels.high + apart ||
                        (waiting && ms[i] < levels.low - apart);
      if (wild) close();
      // A read right after a crossing or a turn began after a longer wait
      // than its end, and the host wakes later after longer waits: it does
      // not start a stretch.
      if (levels.Off(ms[i]) <= margin && (first >= 0 || !afterWild)) {
        if (first < 0) first = i;
        last = i;
      }
      afterWild = wild;
    }
    close();
    if (reads > readsBefore) {
      const double mean = (sum - sumBefore) / static_cast<double>(reads - readsBefore);
      // A track's pace is its sectors per time: in time, the mean over
      // tracks is that of the inverse intervals.
      const int head = chain[j - 1].track % levels.heads;
      headMeans[head] += waiting ? mean : 1 / mean;
      ++headTracks[head];
    }
  }
  if (reads < kFewestPacedReads) return 0;
  if (levels.heads == 1) return sum / static_cast<double>(reads);
  // A head whose pace went unseen would lean the mean towards the others.
  double mean = 0;
  for (int h = 0; h < levels.heads; ++h) {
    if (headTracks[h] == 0) return 0;
    mean += headMeans[h] / headTracks[h];
  }
  return waiting ? mean / levels.heads : levels.heads / mean;
}

struct Candidate {
  TrackFit fit;
  double intervalMs = 0;
  int turnsWaited = 0;
  double periodMs = 0;  // 0: no spindle's speed
};

double PeriodFor(double intervalMs, double spt, int step, int turns) {
  const double period = intervalMs * spt / (turns * spt + step);
  const double rpm = 60000 / period;
  return rpm < kSlowestRpm || rpm > kFastestRpm ? 0 : period;
}

// interval = (k x spt + step) sectors' time; the smallest k that gives a
// spindle's speed. Probes of other strides may show that the reads waited
// more turns.
Candidate PeriodOf(const TrackFit& fit, double intervalMs, int step) {
  Candidate c;
  c.fit = fit;
  c.intervalMs = intervalMs;
  for (int k = 0; k <= kMostTurnsWaited; ++k) {
    const double period =
        PeriodFor(intervalMs, fit.meanSectors, step, k);
    if (period <= 0) continue;
    c.turnsWaited = k;
    c.periodMs = period;
    return c;
  }
  return c;
}

// A crossing costs the stride's passage and a switch: a read that the fit
// takes for one and that ended sooner than the platter could have brought
// its sector came from a cache, and the fit is wrong.
constexpr double kMostTooFastShare = 0.5;
// A read that waited for its sector to come round lasted whole turns more
// than the interval, give or take this share of a turn.
constexpr double kTurnTolerance = 0.03;

bool CrossingsOutpaceThePlatter(const Candidate& c, const double* ms, int step,
                                double margin) {
  const double passage =
      c.periodMs * step / c.fit.meanSectors;
  int tooFast = 0;
  for (const Crossing& x : c.fit.chain) tooFast += ms[x.read] < passage - margin;
  return tooFast > kMostTooFastShare * static_cast<double>(c.fit.chain.size());
}

// Slow reads that waited more than half a turn at the candidate's period
// without waiting whole turns may be this share of all reads at most (host
// hiccups); more belie the period: a cache whose misses wait for the
// platter, with its answers taken for the within-track pace. Shorter delays
// are a cache miss's own cost or a switch.
constexpr double kMostUnexplainedShare = 0.05;
constexpr double kLongestDelay = 0.5;

bool WholeTurns(double extra, double period, double margin) {
  const double turns = extra / period;
  const double whole = std::round(turns);
  return whole >= 1 && std::fabs(turns - whole) * period <= kTurnTolerance * period + margin;
}

bool SlowReadsUnexplained(const Candidate& c, const std::vector<int>& events,
                          const double* ms, int count, double margin) {
  std::vector<int> taken;
  for (const Crossing& x : c.fit.chain) taken.push_back(x.read);
  int unexplained = 0;
  for (const int e : events) {
    const double extra = ms[e] - c.intervalMs;
    if (extra <= kLongestDelay * c.periodMs ||
        std::binary_search(taken.begin(), taken.end(), e)) {
      continue;
    }
    unexplained += !WholeTurns(extra, c.periodMs, margin);
  }
  return unexplained > kMostUnexplainedShare * count;
}

// Where the candidate's tracks begin: the lowest of read x step - track x spt
// over its fitting crossings, which all lie within a stride of it.
std::int64_t TrackPhase(const TrackFit& fit, int step) {
  std::vector<std::int64_t> offsets;
  for (const Crossing& c : fit.chain) {
    offsets.push_back(static_cast<std::int64_t>(c.read) * step -
                      static_cast<std::int64_t>(c.track) * fit.sectorsPerTrack);
  }
  std::sort(offsets.begin(), offsets.end());
  std::size_t best = 0;
  int most = 0;
  std::size_t end = 0;
  for (std::size_t begin = 0; begin < offsets.size(); ++begin) {
    end = std::max(end, begin);
    while (end < offsets.size() && offsets[end] < offsets[begin] + step) ++end;
    if (static_cast<int>(end - begin) > most) {
      most = static_cast<int>(end - begin);
      best = begin;
    }
  }
  return offsets[best];
}

// Another regular rhythm among the slow reads (one that fits a track length
// of its own, on reads that do not cross the candidate's tracks: a cylinder
// switch every few tracks does) must be reads that waited whole turns at
// the candidate's period; a rhythm that is neither tracks nor turns belies
// the candidate.
bool AnotherRhythmBelies(const Candidate& c, const std::vector<TrackFit>& fits,
                         const double* ms, int step, double margin, int heads) {
  const std::int64_t spt = c.fit.sectorsPerTrack;
  const std::int64_t phase = TrackPhase(c.fit, step);
  // Heads of their own lengths start their tracks off the mean length's
  // grid, by more than a stride within a cylinder when the stride is fine:
  // there the candidate's own crossings are its tracks.
  std::vector<int> own;
  if (heads > 1) {
    for (const Crossing& x : c.fit.chain) own.push_back(x.read);
  }
  for (const TrackFit& other : fits) {
    std::vector<double> extra;
    for (const Crossing& x : other.chain) {
      const std::int64_t into =
          ((static_cast<std::int64_t>(x.read) * step - phase) % spt + spt) % spt;
      if (into < step || std::binary_search(own.begin(), own.end(), x.read)) continue;
      extra.push_back(ms[x.read] - c.intervalMs);
    }
    if (static_cast<int>(extra.size()) < kFewestCrossings ||
        extra.size() * 2 < other.chain.size()) {
      continue;
    }
    if (!WholeTurns(UpperMedian(extra), c.periodMs, margin)) return true;
  }
  return false;
}

}  // namespace

double PeriodWithTurns(const ProbePeriod& p, int turns) {
  if (!p.fits()) return 0;
  const double period = PeriodFor(p.modalMs, p.trackSectors(), p.step, turns);
  // Every read from the platter lasts at least the command's own time, and
  // a read that waited waits less than a turn beyond it: without cache
  // answers (which skip the drive's own time for a miss) the interval
  // exceeds the shortest read by less than one revolution.
  if (turns > 0 && p.fastReads == 0 &&
      p.modalMs - p.fastestMs > period * (1 + kTurnTolerance)) {
    return 0;
  }
  return period;
}

EnumText TextOf(PeriodMisfit misfit) {
  switch (misfit) {
    case PeriodMisfit::kNone: return {"fits", ""};
    case PeriodMisfit::kTooFewReads: return {"too few reads", "読み出しが足りない"};
    case PeriodMisfit::kNoRhythm:
      return {"no interval shared by most reads", "共通の間隔がない"};
    case PeriodMisfit::kNoCrossings:
      return {"no track crossings", "トラックの切れ目が見えない"};
    case PeriodMisfit::kIrregular:
      return {"crossings not a track apart", "切れ目が1周ごとに並ばない"};
    case PeriodMisfit::kImplausible:
      return {"no spindle speed fits", "回転数として有り得ない"};
    case PeriodMisfit::kContradicted:
      return {"slow reads belie the period", "遅い読み出しが周期と矛盾"};
    case PeriodMisfit::kRateBelies:
      return {"the rate belies the period", "転送速度がトラック長・周期と矛盾"};
  }
  return {"", ""};
}

ProbePeriod AnalyseProbePeriod(const double* ms, int count, int step,
                               HeadTracks heads) {
  ProbePeriod p;
  p.step = step;
  if (count < kFewestReads || step == 0) return p;
  // Descending reads (a negative step) wait for their sector to come round
  // from a stride ahead: only the period's arithmetic keeps the sign, the
  // tracks' geometry is the same as ascending.
  const int signedStep = step;
  step = std::abs(step);

  const std::vector<double> times(ms, ms + count);
  const Mode mode = ModalTime(times);
  p.modalMs = mode.value;
  p.count = count;
  p.fastestMs = *std::min_element(ms, ms + count);
  if (mode.count < kLeastModalShare * count) {
    p.misfit = PeriodMisfit::kNoRhythm;
    return p;
  }

  Levels levels = WithinTrackLevels(ms, count, step, mode, heads);
  const double margin = CrossingMargin(ms, count, mode, levels);
  std::vector<int> events;
  for (int i = 0; i < count; ++i) {
    if (levels.Off(ms[i]) > margin) events.push_back(i);
    p.fastReads += ms[i] < levels.low - margin;
  }
  if (static_cast<int>(events.size()) < kFewestCrossings) {
    p.misfit = PeriodMisfit::kNoCrossings;
    return p;
  }
  // Crossings take one time (or one per kind of switch), and so do reads
  // that a hiccup made wait a turn: try each large group of equal times on
  // its own, and all events together. The fit with the most crossings that
  // nothing else in the reads belies is taken.
  std::vector<TrackFit> fits;
  const std::vector<std::vector<int>> groups = EventGroups(events, ms, mode.closeness);
  for (const std::vector<int>& group : groups) {
    TrackFit fit = FitTracks(group, count, step, levels.heads,
                             levels.heads > 1 ? kShortestHeadTrack : 1);
    if (fit.fits) fits.push_back(std::move(fit));
  }
  // Heads too many and too alike for the mode to tell apart: their number
  // from the tracks' own paces, which repeat every cylinder. Their tracks
  // differ in length, and a short head's crossing comes before the common
  // gap. Only at strides of whole physical sectors: else a track's reads
  // take two times, and its mean depends on where the track begins.
  const bool onePacePerTrack = step % kPhysicalSectors == 0;
  for (std::size_t g = 0; fits.empty() && heads == HeadTracks::kMeanLength &&
                          onePacePerTrack && g < groups.size(); ++g) {
    const TrackFit unsplit =
        FitTracks(groups[g], count, step, levels.heads, kShortestHeadTrack);
    const int cylinderHeads =
        HeadsOfTrackPaces(PacesOfTracks(ms, count, unsplit.chain, levels, margin));
    if (cylinderHeads <= levels.heads) continue;
    TrackFit fit = FitTracks(groups[g], count, step, cylinderHeads, kShortestHeadTrack);
    if (!fit.fits) continue;
    levels.heads = cylinderHeads;
    fits.push_back(std::move(fit));
  }
  if (fits.empty()) {
    p.misfit = PeriodMisfit::kIrregular;
    return p;
  }
  std::sort(fits.begin(), fits.end(), [](const TrackFit& a, const TrackFit& b) {
    return a.crossings > b.crossings;
  });
  p.misfit = PeriodMisfit::kImplausible;
  for (const TrackFit& fit : fits) {
    const Candidate c = PeriodOf(
        fit,
        TrackPacedInterval(ms, fit.chain, levels, margin, fit.sectorsPerTrack, step),
        signedStep);
    if (c.intervalMs <= 0) {
      p.misfit = PeriodMisfit::kContradicted;
      continue;
    }
    if (c.periodMs <= 0) continue;
    if (CrossingsOutpaceThePlatter(c, ms, step, margin) ||
        SlowReadsUnexplained(c, events, ms, count, margin) ||
        AnotherRhythmBelies(c, fits, ms, step, margin, levels.heads)) {
      p.misfit = PeriodMisfit::kContradicted;
      continue;
    }
    p.crossings = fit.crossings;
    p.modalMs = c.intervalMs;
    p.sectorsPerTrack = static_cast<int>(fit.sectorsPerTrack);
    p.meanSectors = levels.heads > 1 ? fit.meanSectors : 0;
    p.turnsWaited = c.turnsWaited;
    p.periodMs = c.periodMs;
    p.misfit = PeriodMisfit::kNone;
    // Faster than the platter: below the stride's passage at this period.
    const double passage = c.periodMs * step / fit.meanSectors;
    p.fastReads = static_cast<int>(
        std::count_if(ms, ms + count, [&](double t) { return t < passage - margin; }));
    return p;
  }
  return p;
}

}  // namespace qv
