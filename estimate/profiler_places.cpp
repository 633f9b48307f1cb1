// The places of the rate curve: each one's rate, track length pinned
// down to the sector, track starts and the heads' own lengths.
#include "estimate/profiler.h"

#include "estimate/cylinder_read.h"
#include "estimate/head_block_period.h"
#include "estimate/head_row.h"
#include "estimate/track_rate_check.h"

namespace qv::profiling {

ProfilePlace Profiler::MeasurePlace(std::int64_t offset, int guess) {
  Step charged(*this, "place");
  ProfilePlace place;
  place.offset = offset;
  std::int64_t stride = 0;
  int reads = 0;
  // A pilot finer than the host follows would wait a turn a read.
  const std::int64_t pilotStep =
      std::max<std::int64_t>(kPilotStep, std::llround(followedShare_ * guess));
  // Where a place shows no one length, the heads may each have their own:
  // the layout of the whole disk as a rule, which the first place tells.
  bool triedHeads = false;
  const auto tryHeads = [&](bool slowOnly) {
    triedHeads = true;
    double periodMs = 0;
    const double before = device_.Seconds();
    place.headSectorsPerTrack =
        HeadLengths(offset, stride, reads,
                    place.period.fits() ? place.period.turnsWaited : 0, slowOnly,
                    &place.trackStart, &periodMs);
    headsSeconds_ += device_.Seconds() - before;
    if (periodMs <= 0) place.headSectorsPerTrack.clear();
    if (place.headSectorsPerTrack.empty()) return false;
    place.period.misfit = PeriodMisfit::kNone;
    place.period.sectorsPerTrack =
        static_cast<int>(std::lround(MeanLength(place.headSectorsPerTrack)));
    place.period.periodMs = periodMs;
    return true;
  };
  // Late for the stride of a place: once more at one that the host follows.
  // A drive late for the pilot's finer one only is left to the boundaries,
  // which learn the steps it follows as they go.
  const auto followHost = [&](const ProbePeriod& late) {
    if (!late.fits() || late.turnsWaited == 0 || paceLearned_) return;
    LearnHostPace(offset, late);
    if (followedShare_ > 0) {
      probeStart_ = device_.Seconds();
      place.period = Probe(offset, StepFor(guess, 0), kPlaceTracks, guess, &stride, &reads);
    }
  };
  // The place's last probe that fit a length: the pilot where the place's
  // own stride fits none.
  ProbePeriod waited;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (guess == 0) {
      const ProbePeriod pilot =
          Probe(offset, pilotStep, kPilotReads * pilotStep, 1, &stride, &reads);
      triedHeads = false;
      place.period = pilot;
      // Heads of lengths far apart fit no one length even coarsely: the
      // crossings' spacing still gives a length near their mean.
      if (!pilot.fits() && r_.places.empty() && reads > kSkippedReads) {
        guess = static_cast<int>(MedianSpacing(CrossingWindows(
            ms_.data(), reads, kSkippedReads, offset / kSectorBytes, stride)));
        if (guess > 0) {
          place.period = Probe(offset, StepFor(guess, 0), kPlaceTracks, guess, &stride,
                               &reads);
          // Its reads may wait turns as the pilot's did.
          followHost(place.period);
          if (!place.period.fits() && reads > kSkippedReads) tryHeads(true);
        }
        break;
      }
      if (!pilot.fits()) break;
      waited = pilot;
      guess = pilot.sectorsPerTrack;
    }
    probeStart_ = device_.Seconds();
    place.period = Probe(offset, StepFor(guess, 0), kPlaceTracks, guess,
                         &stride, &reads);
    // Heads of lengths of their own behind a host late for the place's
    // stride fit no length there: the pilot's length and period serve to
    // learn the pace.
    if (place.period.fits()) waited = place.period;
    followHost(waited);
    triedHeads = false;
    if (place.period.fits()) {
      place.exact = ExactTrack(offset, stride, reads, place);
      if (place.exact && BlockSectors() > 1) {
        double errorMs = 0;
        place.paces = TrackPacesOf(stride, reads, place, &errorMs);
        if (place.paces == TrackPaces::kHeadsDiffer) {
          place.pacedHeads = HeadsByPaces(offset, stride, reads, errorMs, place);
        }
      }
      break;
    }
    // Heads of lengths far apart fit no one length at all.
    if (headsSeen_ && reads > kSkippedReads && tryHeads(headsSeen_)) break;
    guess = 0;
  }
  // A first place that showed no rhythm told nothing of the heads: the
  // first one to fit a length tells in its stead.
  const bool standsInForFirst =
      place.period.fits() && !r_.places.empty() &&
      std::none_of(r_.places.begin(), r_.places.end(),
                   [](const ProfilePlace& p) { return p.period.fits(); });
  if (!place.exact && !triedHeads && reads > kSkippedReads &&
      (r_.places.empty() || standsInForFirst || headsSeen_)) {
    tryHeads(headsSeen_);
  }
  // Two heads' lengths alternating fit their mean to the sector between
  // starts an even number of tracks apart: on a disk whose heads have
  // lengths of their own, one length pinned down is checked track by track.
  if (place.exact && headsSeen_ && reads > kSkippedReads) {
    const std::int64_t start = place.trackStart;
    const ProbePeriod period = place.period;
    if (tryHeads(headsSeen_)) {
      place.exact = false;
    } else {
      place.trackStart = start;
      place.period = period;
    }
  }
  const bool headsSeenBefore = headsSeen_;
  headsSeen_ = headsSeen_ || !place.headSectorsPerTrack.empty();
  const std::int64_t track =
      place.period.fits()
          ? static_cast<std::int64_t>(place.period.sectorsPerTrack) * kSectorBytes
          : kUnknownTrackBytes;
  const std::int64_t shortBytes = AlignUp(kShortTracks * track);
  std::int64_t longBytes = std::min<std::int64_t>(
      AlignUp(kLongTracks * track), device_.Align(kProfileReadBytes));
  // A place that showed no rhythm on a disk whose heads have lengths of
  // their own lies near the last place that showed its heads, as often as
  // not in the same zone: about a cylinder of its heads still covers each
  // head about alike.
  const std::vector<int>* heads = &place.headSectorsPerTrack;
  if (heads->empty() && headsSeen_ && !place.period.fits()) {
    for (const ProfilePlace& p : r_.places) {
      if (!p.headSectorsPerTrack.empty()) heads = &p.headSectorsPerTrack;
    }
  }
  if (!heads->empty()) {
    longBytes = CylinderRead(shortBytes, longBytes, CylinderBytes(*heads, BlockSectors()),
                             device_.Align(kProfileReadBytes), device_.blockBytes());
  }
  // Where a track is no whole number of blocks, the two reads hold a few
  // sectors more than whole tracks: begun next to a track start, their
  // difference then holds one track switch fewer than tracks. Begun in the
  // middle of a track, it holds as many.
  std::int64_t at = offset;
  if (place.exact && track % device_.blockBytes() != 0) {
    at = device_.Align(place.trackStart * kSectorBytes + track / 2);
  }
  if (at + longBytes <= r_.toByte && !Spent(1)) {
    const std::uint32_t bytes[] = {static_cast<std::uint32_t>(shortBytes),
                                   static_cast<std::uint32_t>(longBytes)};
    const UnitTime read = Outvoted([&](int i) { return After(at, at, bytes[i]); });
    const double shortMs = read(0);
    const double longMs = shortMs < 0 ? -1 : read(1);
    if (shortMs >= 0 && longMs > shortMs) {
      place.mbps = static_cast<double>(longBytes - shortBytes) / (longMs - shortMs) /
                   1000;
      msPerByte_ = std::max(msPerByte_, 1 / (place.mbps * 1000));
    }
  }
  // A rhythm whose tracks stream at another rate than the place does is
  // no track's: nothing of it is kept but the rate.
  if (RateBeliesTrack(place.mbps, place.period)) {
    place.period.misfit = PeriodMisfit::kRateBelies;
    place.exact = false;
    place.trackStart = -1;
    place.headSectorsPerTrack.clear();
    place.paces = TrackPaces::kOneLength;
    place.pacedHeads.clear();
    headsSeen_ = headsSeenBefore;
  }
  return place;
}

int Profiler::PairCrosses(std::int64_t at, std::int64_t stride, double modalMs,
                          bool followed) {
  const double margin = std::max(kLeastCrossingMs, 0.05 * modalMs);
  const std::int64_t offset = at * BlockSectors() * kSectorBytes;
  const std::int64_t next = offset + stride * kSectorBytes;
  const auto apart = [&] {
    for (int tries = 0; tries < 3; ++tries) {
      if (Spent(1)) return -1;
      // Reads far from the pair first, so that its lead is no read-ahead's.
      if (cacheAnswers_ && !PushOutSegments(offset, next)) return -1;
      const double ms = After(offset, next, device_.blockBytes());
      if (ms < 0) return -1;
      // Sooner than the platter brings the sector after the lead: a
      // read-ahead begun by an earlier pair held the lead, and perhaps more.
      if (followed && ms < modalMs - margin) {
        // Still sooner after a read far away: segments kept side by side,
        // counted once.
        if (cacheAnswers_ && segments_ > 0) return -1;
        if (cacheAnswers_) CountSegments(modalMs, margin);
        cacheAnswers_ = true;
        continue;
      }
      return std::fabs(ms - modalMs) > margin ? 1 : 0;
    }
    return -1;
  };
  const int c = apart();
  // A stall only lengthens a read: a pair that stands apart must do so
  // twice on a host that stalls.
  return c == 1 && stalls_ ? apart() : c;
}

// The sector where a track starts, from the window (low, low + stride] of a
// crossing: a read one stride after another crosses a track start exactly
// when it lies between them, so the pair's time tells on which side of a
// sector the start lies; bisection pins it down to the block.
std::int64_t Profiler::TrackStart(std::int64_t low, std::int64_t stride,
                                  double modalMs, bool followed) {
  const std::int64_t block = BlockSectors();
  const auto crosses = [&](std::int64_t at) {
    return PairCrosses(at, stride, modalMs, followed);
  };
  std::int64_t lo = (low - stride) / block;  // its pair does not cross
  std::int64_t hi = low / block;             // its pair crosses
  // A read that a host stalled stands apart as a crossing does: the window
  // holds a start only when its ends say so too.
  if (lo < 0 || crosses(hi) != 1 || crosses(lo) != 0) return -1;
  while (hi - lo > 1) {
    const std::int64_t middle = lo + (hi - lo) / 2;
    const int c = crosses(middle);
    if (c < 0) return -1;
    if (c == 1) {
      hi = middle;
    } else {
      lo = middle;
    }
  }
  return hi * block + stride;
}

// The first start pinned down among the windows from `from` on, `step`
// (1 or -1) at a time, a few tries at most.
std::int64_t Profiler::FirstTrackStart(const std::vector<TrackWindow>& windows,
                                       int from, int step, std::int64_t stride,
                                       double modalMs, bool followed,
                                       std::int64_t gridStart, std::int64_t gridSpt) {
  for (int i = from, tries = 0;
       i >= 0 && i < static_cast<int>(windows.size()) && tries < kStartTries;
       i += step, ++tries) {
    const std::int64_t start =
        gridSpt > 0
            ? StartOnGrid(windows[i].low, stride, modalMs, followed, gridStart, gridSpt)
            : TrackStart(windows[i].low, stride, modalMs, followed);
    if (start >= 0) return start;
  }
  return -1;
}

// The track length to the sector: the distance between two track starts of
// the probe, pinned down each, over the whole tracks between them.
bool Profiler::ExactTrack(std::int64_t offset, std::int64_t stride, int reads,
                          ProfilePlace& place, bool onGrid) {
  Step charged(*this, "track starts");
  ProbePeriod& period = place.period;
  const std::vector<TrackWindow> windows = CrossingWindows(
      ms_.data(), reads, kSkippedReads, offset / kSectorBytes, stride);
  if (windows.size() < 2) return false;
  const int count = static_cast<int>(windows.size());
  const bool followed = period.turnsWaited == 0;
  const std::int64_t a =
      FirstTrackStart(windows, 0, 1, stride, period.modalMs, followed);
  const std::int64_t b =
      FirstTrackStart(windows, count - 1, -1, stride, period.modalMs, followed);
  if (a < 0 || b <= a) return false;
  const std::int64_t tracks =
      std::llround(static_cast<double>(b - a) / period.sectorsPerTrack);
  if (tracks < 1) return false;
  // Starts are known to the block: over many tracks that still gives the
  // length to the sector when a block is shorter than half of them.
  const std::int64_t spt = std::llround(static_cast<double>(b - a) / tracks);
  if (std::llabs(b - a - spt * tracks) >= BlockSectors() ||
      2 * BlockSectors() > tracks) {
    return false;
  }
  // A probe across a boundary can give a length between the two: the
  // crossings of one zone fit its length all at once.
  if (std::abs(spt - period.sectorsPerTrack) > period.sectorsPerTrack / 50 ||
      WindowsFitting(windows, spt) < kLeastExactShare * windows.size()) {
    return false;
  }
  // A third start between them, a whole number of such tracks from both:
  // one pair that a noisy host path misjudged moves a start, and the length
  // with it, by less than the windows can tell.
  const std::int64_t m = FirstTrackStart(windows, count / 2, 1, stride, period.modalMs,
                                         followed, a, onGrid ? spt : 0);
  const std::int64_t before = std::llround(static_cast<double>(m - a) / spt);
  if (m < 0 || std::llabs(m - a - spt * before) >= BlockSectors() ||
      std::llabs(b - m - spt * (tracks - before)) >= BlockSectors()) {
    return false;
  }
  period.sectorsPerTrack = static_cast<int>(spt);
  place.trackStart = a;
  exactStarts_ = {a, m, b};
  period.periodMs = period.modalMs * static_cast<double>(spt) /
                    static_cast<double>(period.turnsWaited * spt + stride);
  return true;
}

// The lengths between consecutive track starts, pinned down each, repeat
// after as many tracks as the drive has heads when each head's tracks have
// a length of their own.
std::vector<int> Profiler::HeadLengths(std::int64_t offset, std::int64_t stride,
                                       int reads, int turnsWaited, bool slowOnly,
                                       std::int64_t* first, double* periodMs) {
  Step charged(*this, "head lengths");
  const double modalMs = MedianRead(reads);
  const auto windowsOf = [&] {
    return slowOnly ? SwitchWindows(offset, stride, reads)
                    : CrossingWindows(ms_.data(), reads, kSkippedReads, offset / kSectorBytes,
                                      stride);
  };
  std::vector<TrackWindow> windows = windowsOf();
  if (static_cast<int>(windows.size()) < kHeadStarts) return {};
  // Rows of consecutive starts: a start that a host's hiccup kept from
  // being pinned down ends one, and a new one begins after it, even before
  // the rows repeat heads of their own lengths (four heads need nine starts
  // for that); every row must follow the same heads' lengths in the end.
  std::vector<std::vector<std::int64_t>> rows(1);
  const auto same = [&](std::int64_t x, std::int64_t y) {
    return std::llabs(x - y) < BlockSectors();
  };
  const auto longest = [&]() -> const std::vector<std::int64_t>& {
    return *std::max_element(rows.begin(), rows.end(), [](const auto& x, const auto& y) {
      return x.size() < y.size();
    });
  };
  // Every row follows the longest one's first `heads` lengths from one of
  // its heads on.
  const auto follows = [&](const std::vector<std::int64_t>& row, std::size_t heads) {
    const std::vector<std::int64_t>& model = longest();
    for (std::size_t from = 0; from < heads; ++from) {
      bool all = true;
      for (std::size_t i = 1; i < row.size() && all; ++i) {
        const std::size_t h = (from + i - 1) % heads;
        all = same(row[i] - row[i - 1], model[h + 1] - model[h]);
      }
      if (all) return true;
    }
    return false;
  };
  // The fewest heads whose lengths repeat in every row, twice in the
  // longest; 0: none.
  const auto repeating = [&]() -> std::size_t {
    for (std::size_t heads = 1; 2 * heads + 1 <= longest().size(); ++heads) {
      bool all = true;
      for (const std::vector<std::int64_t>& row : rows) all = all && follows(row, heads);
      if (all) return heads;
    }
    return 0;
  };
  const auto between = [&] {
    const std::vector<std::int64_t>& row = longest();
    std::vector<std::int64_t> d;
    for (std::size_t i = 1; i < row.size(); ++i) d.push_back(row[i] - row[i - 1]);
    return d;
  };
  // Starts known to the block only repeat after up to a block's cylinders,
  // more than a probe sees twice: seen once, the drift they show tells.
  const auto period = [&]() -> std::size_t {
    const std::size_t heads = repeating();
    if (heads >= 2) return heads;
    const std::size_t drift = BlockDriftPeriod(between(), BlockSectors());
    if (drift < 2) return 0;
    for (const std::vector<std::int64_t>& row : rows) {
      if (!follows(row, drift)) return 0;
    }
    return drift;
  };
  // Heads whose lengths drift against the blocks: more starts, as many as
  // the probe holds, until the repetition shows.
  const auto drifting = [&] {
    return HeadsWithinBlock(between(), BlockSectors()) >= 2 && period() < 2;
  };
  std::size_t lengths = 0;
  bool longer = false;
  for (std::size_t i = 0; i < windows.size() && (lengths + 1 < kHeadStarts || drifting());
       ++i) {
    if (!longer && lengths + 1 >= kHeadStarts) {
      // Too short a probe for the drift to come round: the same reads on,
      // for as many cylinders as a block has sectors and one more.
      longer = true;
      const std::int64_t low = windows[i - 1].low;
      const std::vector<std::int64_t>& row = longest();
      const std::int64_t tracks =
          static_cast<std::int64_t>(HeadsWithinBlock(between(), BlockSectors())) *
              (BlockSectors() + 1) + 2;
      const std::int64_t mean =
          (row.back() - row.front()) / static_cast<std::int64_t>(row.size() - 1);
      std::int64_t same = 0;  // whole blocks already: the stride again
      Probe(offset, stride, tracks, static_cast<int>(mean), &same, &reads);
      // Past the budget nothing was read.
      if (reads <= kSkippedReads) return {};
      windows = windowsOf();
      for (i = 0; i < windows.size() && windows[i].low <= low;) ++i;
      if (i >= windows.size()) break;
    }
    std::int64_t start = TrackStart(windows[i].low, stride, modalMs);
    // A hiccup that lengthens one read of the bisection fails the start or
    // moves it, and with it the row's lengths: pinned down once more then,
    // as a hiccup seldom strikes twice.
    if (start < 0 || BreaksHeads(rows.back(), start, period(), BlockSectors())) {
      start = TrackStart(windows[i].low, stride, modalMs);
    }
    if (start < 0) {
      if (!rows.back().empty()) rows.emplace_back();
      continue;
    }
    lengths += !rows.back().empty();
    rows.back().push_back(start);
  }
  if (lengths + 1 < kHeadStarts) return {};
  const std::size_t heads = period();
  if (heads < 2) return {};
  const std::vector<std::int64_t> starts = longest();
  *first = starts.front();
  *periodMs = RevolutionWithin(offset / kSectorBytes, stride, reads, turnsWaited, starts);
  std::vector<int> pattern;
  for (std::size_t h = 0; h < heads; ++h) {
    pattern.push_back(static_cast<int>(starts[h + 1] - starts[h]));
  }
  return pattern;
}

double Profiler::MedianRead(int reads) const {
  std::vector<double> within(ms_.begin() + kSkippedReads, ms_.begin() + reads);
  std::nth_element(within.begin(), within.begin() + within.size() / 2, within.end());
  return within[within.size() / 2];
}

std::vector<TrackWindow> Profiler::SwitchWindows(std::int64_t offset, std::int64_t stride,
                                                 int reads) const {
  const double modalMs = MedianRead(reads);
  return SlowWindows(ms_.data(), reads, kSkippedReads, offset / kSectorBytes, stride,
                     modalMs + std::max(kLeastCrossingMs, 0.05 * modalMs));
}

// A read within a track of L sectors takes turns x T + stride x T / L: the
// median of what the reads between the starts give for T.
double Profiler::RevolutionWithin(std::int64_t firstSector, std::int64_t stride,
                                  int reads, int turnsWaited,
                                  const std::vector<std::int64_t>& starts) const {
  std::vector<double> turns;
  std::size_t track = 0;
  for (int j = kSkippedReads + 1; j < reads; ++j) {
    const std::int64_t before = firstSector + (j - 1) * stride;
    const std::int64_t at = before + stride;
    while (track + 1 < starts.size() && starts[track + 1] <= before) ++track;
    if (track + 1 >= starts.size()) break;
    if (starts[track] > before || starts[track + 1] <= at) continue;
    const double length = static_cast<double>(starts[track + 1] - starts[track]);
    turns.push_back(ms_[j] * length / (turnsWaited * length + static_cast<double>(stride)));
  }
  if (turns.empty()) return 0;
  std::nth_element(turns.begin(), turns.begin() + turns.size() / 2, turns.end());
  return turns[turns.size() / 2];
}

void Profiler::LogPlace(const ProfilePlace& place) {
  const double percent = 100.0 * static_cast<double>(place.offset) /
                         static_cast<double>(std::max<std::int64_t>(1, r_.toByte));
  if (!place.headSectorsPerTrack.empty()) {
    AppendLogNotify(context_, "%6.2f%%  %8.1f MB/s  %6s セクタ/周  %8.1f rpm (ヘッドごと)\r\n",
                    percent, place.mbps, HeadLengthsText(place.headSectorsPerTrack).c_str(),
                    place.period.rpm());
  } else if (place.period.fits()) {
    AppendLogNotify(context_, "%6.2f%%  %8.1f MB/s  %6d セクタ/周  %8.1f rpm\r\n",
                    percent, place.mbps, place.period.sectorsPerTrack,
                    place.period.rpm());
  } else {
    AppendLogNotify(context_, "%6.2f%%  %8.1f MB/s  周期合わず (%s)\r\n", percent,
                    place.mbps, TextOf(place.period.misfit).log);
  }
}

void Profiler::Places() {
  Step charged(*this, "places");
  AppendLogNotify(context_, "転送速度と区画--->\r\n");
  const double first = device_.Seconds();
  ProfilePlace place = MeasurePlace(r_.fromByte, 0);
  // Behind a slow host the pilot, the learning of its pace and the search
  // for each head's length weigh more than the place itself: the places to
  // come cost only their own probes.
  const double placeSeconds = std::max(
      1e-3, turnWaiting_ ? device_.Seconds() - probeStart_ - headsSeconds_
                         : device_.Seconds() - first);
  r_.places.push_back(place);
  LogPlace(place);
  r_.headSectorsPerTrack = place.headSectorsPerTrack;
  int n = options_.points;
  if (n <= 0) {
    n = static_cast<int>(std::clamp<double>(
        std::floor(kPlacesShare * options_.budgetSeconds / placeSeconds),
        kFewestPoints, kMostPoints));
  }
  r_.points = n;
  r_.cuts.placesPlanned = n;
  const int spt = place.period.fits() ? place.period.sectorsPerTrack : 0;
  if (place.period.fits() && place.period.turnsWaited > 0) turnWaiting_ = true;
  const std::int64_t last = std::max(
      r_.fromByte, r_.toByte - (spt > 0 ? PlaceSpan(spt) : std::int64_t{kProfileReadBytes}));
  placesEnd_ = device_.Align(last);
  // Behind a slow host a place costs more than the first one's probe as
  // often as not: the rest are planned again from what they cost so far and
  // spread over the range still to visit, so that the budget reaches its end.
  const bool replan = turnWaiting_ && options_.points <= 0;
  const double placesStart = device_.Seconds();
  std::int64_t at = r_.fromByte;
  int guess = spt;
  for (int i = 1; i < n; ++i) {
    Report(kPlacesDone * i / n);
    if (Spent(kPlacesBudget)) {
      r_.points = i;
      break;
    }
    const std::int64_t offset =
        replan ? device_.Align(at + (last - at) / (n - i))
               : device_.Align(r_.fromByte +
                               static_cast<std::int64_t>(
                                   static_cast<double>(last - r_.fromByte) * i / (n - 1)));
    at = offset;
    place = MeasurePlace(offset, guess);
    if (place.period.fits()) guess = place.period.sectorsPerTrack;
    r_.places.push_back(place);
    LogPlace(place);
    if (replan && i + 1 < n) {
      const double each = (device_.Seconds() - placesStart) / i;
      const double left =
          kPlacesBudget * options_.budgetSeconds - (device_.Seconds() - start_);
      const int more =
          std::clamp(static_cast<int>(std::floor(left / each)), 1, n - 1 - i);
      n = i + 1 + more;
      r_.points = n;
      r_.cuts.placesPlanned = n;
    }
  }
  std::vector<double> periods;
  for (const ProfilePlace& p : r_.places) {
    if (p.period.fits()) periods.push_back(p.period.periodMs);
  }
  if (!periods.empty()) {
    std::nth_element(periods.begin(), periods.begin() + periods.size() / 2,
                     periods.end());
    periodMs_ = periods[periods.size() / 2];
  }
}

}  // namespace qv::profiling
