#include "probe/period_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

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
constexpr int kMostTurnsWaited = 3;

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

// The events that follow each other a track apart; events closer than a
// track to the last one taken are left out, and a longer gap counts the
// tracks whose crossing went unseen.
std::vector<Crossing> CrossingChain(const std::vector<int>& events, int gap,
                                    double readsPerTrack) {
  std::vector<Crossing> chain;
  for (const int e : events) {
    if (chain.empty()) {
      chain.push_back({e, 0});
      continue;
    }
    const int d = e - chain.back().read;
    if (d < gap) continue;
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
  std::sort(scratch.begin(), scratch.end());
  int best = 0;
  std::size_t end = 0;
  for (std::size_t begin = 0; begin < scratch.size(); ++begin) {
    end = std::max(end, begin);
    while (end < scratch.size() && scratch[end] < scratch[begin] + step) ++end;
    best = std::max(best, static_cast<int>(end - begin));
  }
  return best;
}

struct TrackFit {
  bool fits = false;
  int crossings = 0;
  std::int64_t sectorsPerTrack = 0;
  std::vector<Crossing> chain;
};

// The track length that the events, taken as track crossings, fit best;
// fits is false when too few of them follow each other a track apart.
TrackFit FitTracks(const std::vector<int>& events, int count, int step) {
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
  const std::vector<Crossing> chain = CrossingChain(events, gap, readsPerTrack);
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
  result.fits = result.crossings >= kLeastFittingShare * chain.size() &&
                result.sectorsPerTrack >= kFewestReadsPerTrack * step;
  result.chain = chain;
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

// The within-track interval from whole tracks: the reads between two
// neighbouring crossings, when none of them stands apart, summed. Each
// read's time carries the jitter of its own end and its predecessor's; in a
// sum of consecutive reads all but the outer two cancel. The mode's mean
// when no track is clean.
double TrackPacedInterval(const double* ms, const std::vector<Crossing>& chain,
                          double mode, double margin) {
  double sum = 0;
  std::int64_t reads = 0;
  for (std::size_t j = 1; j < chain.size(); ++j) {
    if (chain[j].track != chain[j - 1].track + 1) continue;
    double run = 0;
    int n = 0;
    bool clean = true;
    for (int i = chain[j - 1].read + 1; i < chain[j].read && clean; ++i) {
      clean = std::fabs(ms[i] - mode) <= margin;
      run += ms[i];
      ++n;
    }
    if (!clean || n == 0) continue;
    sum += run;
    reads += n;
  }
  return reads > 0 ? sum / static_cast<double>(reads) : mode;
}

}  // namespace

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
  }
  return {"", ""};
}

ProbePeriod AnalyseProbePeriod(const double* ms, int count, int step) {
  ProbePeriod p;
  p.step = step;
  if (count < kFewestReads || step < 1) return p;

  const std::vector<double> times(ms, ms + count);
  const Mode mode = ModalTime(times);
  p.modalMs = mode.value;
  if (mode.count < kLeastModalShare * count) {
    p.misfit = PeriodMisfit::kNoRhythm;
    return p;
  }

  // A crossing costs the switch to the next track, a large part of a
  // millisecond; anything that close to the interval is its jitter.
  const double margin = std::max(0.05, 3 * mode.closeness);
  std::vector<int> events;
  for (int i = 0; i < count; ++i) {
    if (std::fabs(ms[i] - mode.value) > margin) events.push_back(i);
  }
  if (static_cast<int>(events.size()) < kFewestCrossings) {
    p.misfit = PeriodMisfit::kNoCrossings;
    return p;
  }
  // Crossings take one time (or one per kind of switch), and so do reads
  // that a hiccup made wait a turn: try each large group of equal times on
  // its own, and all events together.
  TrackFit best;
  for (const std::vector<int>& group : EventGroups(events, ms, mode.closeness)) {
    const TrackFit fit = FitTracks(group, count, step);
    if (fit.fits && fit.crossings > best.crossings) best = fit;
  }
  if (!best.fits) {
    p.misfit = PeriodMisfit::kIrregular;
    return p;
  }
  p.crossings = best.crossings;
  p.modalMs = TrackPacedInterval(ms, best.chain, mode.value, mode.closeness);
  const std::int64_t bestSpt = best.sectorsPerTrack;
  p.sectorsPerTrack = static_cast<int>(bestSpt);

  // interval = (k x spt + step) sectors' time; the smallest k that gives a
  // spindle's speed.
  for (int k = 0; k <= kMostTurnsWaited; ++k) {
    const double period = p.modalMs * bestSpt / (k * bestSpt + step);
    const double rpm = 60000 / period;
    if (rpm < kSlowestRpm) continue;
    if (rpm > kFastestRpm) break;
    p.turnsWaited = k;
    p.periodMs = period;
    p.misfit = PeriodMisfit::kNone;
    return p;
  }
  p.misfit = PeriodMisfit::kImplausible;
  return p;
}

}  // namespace qv
