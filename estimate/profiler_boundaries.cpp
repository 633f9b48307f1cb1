// The zone boundaries between places of different track lengths: the
// bisection, the fits of the crossings and the heads' own boundaries.
#include "estimate/profiler.h"

#include <numeric>

#include "estimate/crossing_length.h"
#include "estimate/head_block_period.h"
#include "estimate/zone_forecast.h"

namespace qv::profiling {

std::int64_t Profiler::GridBoundary(std::int64_t lo, int a, std::int64_t hi, int b,
                                    const std::int64_t slack[2]) const {
  const std::int64_t span =
      static_cast<std::int64_t>(kClassifyTracks) * std::max(a, b) * kSectorBytes;
  return BoundaryOnGrids(GridOf(a, lo, true), GridOf(b, hi, false),
                         std::max(r_.fromByte, lo - slack[0]) / kSectorBytes,
                         std::min(r_.toByte, hi + span + slack[1]) / kSectorBytes);
}

bool Profiler::FitOnGrids(std::int64_t c, std::int64_t lo, int a, std::int64_t hi,
                          int b) {
  Step charged(*this, "grid fit");
  const TrackGrid outer = GridOf(a, lo, true);
  const TrackGrid inner = GridOf(b, hi, false);
  // The grids meet again every so many tracks, and near each meeting both
  // hold the starts for as many tracks as the windows are wide over the
  // lengths' difference: twice that either side tells the one meeting that
  // is the boundary.
  // As many either side: a probe's reads may not reach that far.
  const std::int64_t step = StepFor(std::min(a, b), std::max(a, b));
  const std::int64_t reach =
      (kMostStridedReads - kSkippedReads - 1) * step / (2 * std::max(a, b));
  const std::int64_t tracks = std::min(
      reach, std::clamp<std::int64_t>(2 * step / std::max(1, std::abs(a - b)) + 1,
                                      kGridFitTracks, kMostGridFitTracks));
  const std::int64_t first =
      device_.Align(std::max(r_.fromByte, (c - tracks * a) * kSectorBytes));
  const std::int64_t end = std::min(r_.toByte, (c + tracks * b) * kSectorBytes);
  std::int64_t stride = 0;
  std::int64_t probeStep = 0;
  int reads = 0;
  BoundaryProbe(first, a, b, (end - first) / kSectorBytes / std::min(a, b) + 1, &stride,
                &reads, &probeStep);
  if (reads <= kSkippedReads) return false;
  const std::vector<TrackWindow> windows =
      CrossingWindows(ms_.data(), reads, kSkippedReads, first / kSectorBytes, stride);
  if (!GridsAgree(windows, outer, inner, c, kLeastBoundaryFit)) return false;
  Boundary boundary;
  boundary.outer = a;
  boundary.inner = b;
  boundary.sector = c / BlockSectors() * BlockSectors();
  boundary.fitting = FitBoundary(windows, a, b, c, c).fitting;
  boundary.windows = static_cast<int>(windows.size());
  boundary.open = LengthBetweenFitsAsWell(windows, outer, inner, c);
  boundaries_.push_back(boundary);
  AppendLogNotify(context_, "%6d → %6d セクタ/周： %lld ブロック目から (%d/%d)\r\n",
                  a, b,
                  static_cast<long long>(boundary.sector / LogicalSectors()),
                  boundary.fitting, boundary.windows);
  return true;
}

void Profiler::FinalFit(std::int64_t lo, int a, std::int64_t hi, int b) {
  Step charged(*this, "final fit");
  std::int64_t step = 0;
  const std::int64_t span =
      static_cast<std::int64_t>(ClassifyTracks(a, b)) * std::max(a, b) * kSectorBytes;
  const std::int64_t first = device_.Align(std::max(
      r_.fromByte, lo - static_cast<std::int64_t>(kFitTracks) * a * kSectorBytes));
  const std::int64_t end = std::min(
      r_.toByte, hi + span + static_cast<std::int64_t>(kFitTracks) * b * kSectorBytes);
  std::int64_t stride = 0;
  int reads = 0;
  Boundary boundary;
  boundary.outer = a;
  boundary.inner = b;
  boundary.sector = (hi + lo) / 2 / kSectorBytes;
  const std::int64_t from = lo / kSectorBytes;
  const std::int64_t to = std::min(end, hi + span) / kSectorBytes;
  const std::int64_t tracks = (end - first) / kSectorBytes / std::min(a, b) + 1;
  BoundaryProbe(first, a, b, tracks, &stride, &reads, &step);
  if (reads > kSkippedReads) {
    std::vector<TrackWindow> windows = CrossingWindows(
        ms_.data(), reads, kSkippedReads, first / kSectorBytes, stride);
    BoundaryFit fit = FitBoundary(windows, a, b, from, to);
    const TrackGrid outerGrid = GridOf(a, lo, true);
    const TrackGrid innerGrid = GridOf(b, hi, false);
    SettleOnGrids(windows, outerGrid, innerGrid, &fit);
    // Windows too wide fit a boundary a track away as well: once more over
    // those boundaries and a few tracks either side, with narrower windows.
    const std::int64_t fitStride = stride;
    bool oneProbe = true;
    if (fit.ambiguous && step > BlockSectors()) {
      const std::int64_t probeFirst = device_.Align(std::max(
          r_.fromByte, (fit.firstCandidate - kRefitTracks * a) * kSectorBytes));
      const std::int64_t probeEnd =
          std::min(r_.toByte, (fit.lastCandidate + kRefitTracks * b) * kSectorBytes);
      const std::int64_t refitTracks =
          (probeEnd - probeFirst) / kSectorBytes / std::min(a, b) + 1;
      const double followedMs =
          static_cast<double>(refitTracks) * periodMs_ + 2 * slowestMs_;
      // A step the drive was seen not to follow is not tried again, nor one
      // finer than the host is known to follow.
      const int spt = std::min(a, b);
      if (floor_.Raise(step / kFinerFit, spt, step, BlockSectors()) == step / kFinerFit &&
          step / kFinerFit >= followedShare_ * spt) {
        Probe(probeFirst, step / kFinerFit, refitTracks, spt, &stride, &reads,
              device_.Seconds() + kFollowedSlack * followedMs / 1000);
      } else {
        reads = 0;
      }
      if (reads > kSkippedReads) {
        windows = CrossingWindows(ms_.data(), reads, kSkippedReads,
                                  probeFirst / kSectorBytes, stride);
      } else {
        const std::vector<TrackWindow> more = ShiftedWindows(
            probeFirst, fitStride, refitTracks, std::min(a, b));
        windows.insert(windows.end(), more.begin(), more.end());
        oneProbe = false;
      }
      fit = FitBoundary(windows, a, b, fit.firstCandidate, fit.lastCandidate);
      SettleOnGrids(windows, outerGrid, innerGrid, &fit);
    }
    if (fit.sector >= 0) boundary.sector = fit.sector;
    boundary.fitting = fit.fitting;
    boundary.windows =
        oneProbe ? Crossings(fit.windows, reads, stride, std::min(a, b)) : fit.windows;
    boundary.ambiguous = fit.ambiguous;
    boundary.open = fit.sector >= 0 && outerGrid.known() && innerGrid.known() &&
                    LengthBetweenFitsAsWell(windows, outerGrid, innerGrid, fit.sector);
  }
  // The zone starts at a whole block.
  boundary.sector = boundary.sector / BlockSectors() * BlockSectors();
  boundaries_.push_back(boundary);
  cylinderStart_ = -1;
  AppendLogNotify(context_, "%6d → %6d セクタ/周： %lld ブロック目から (%d/%d)\r\n",
                  a, b,
                  static_cast<long long>(boundary.sector / LogicalSectors()),
                  boundary.fitting, boundary.windows);
}

std::vector<TrackWindow> Profiler::ShiftedWindows(std::int64_t first,
                                                 std::int64_t stride,
                                                 std::int64_t tracks, int spt) {
  Step charged(*this, "shifted windows");
  std::vector<TrackWindow> windows;
  std::int64_t last = 0;
  for (std::int64_t k = 1; k < kFinerFit; ++k) {
    const std::int64_t shift = stride * k / kFinerFit / BlockSectors() * BlockSectors();
    if (shift <= last) continue;
    last = shift;
    const std::int64_t at = first + shift * kSectorBytes;
    std::int64_t shiftedStride = 0;
    int reads = 0;
    Probe(at, stride, tracks, spt, &shiftedStride, &reads);
    if (reads <= kSkippedReads) continue;
    const std::vector<TrackWindow> more = CrossingWindows(
        ms_.data(), reads, kSkippedReads, at / kSectorBytes, shiftedStride);
    windows.insert(windows.end(), more.begin(), more.end());
  }
  return windows;
}

void Profiler::Unresolved(std::int64_t lo, int a, std::int64_t hi, int b,
                          const char* why) {
  Boundary boundary;
  boundary.outer = a;
  boundary.inner = b;
  boundary.sector = device_.Align(lo + (hi - lo) / 2) / kSectorBytes;
  boundaries_.push_back(boundary);
  cylinderStart_ = -1;
  AppendLogNotify(context_, "%6d → %6d セクタ/周： %s\r\n", a, b, why);
  r_.cuts.boundariesLeft += why == kOutOfBudget;
}

void Profiler::LeaveForLater(std::int64_t lo, int a, std::int64_t hi, int b, int depth,
                             bool loMoved, bool hiMoved) {
  left_.push_back({lo, a, hi, b, depth, loMoved, hiMoved});
  Unresolved(lo, a, hi, b, kOutOfBudget);
}

void Profiler::Search(std::int64_t lo, int a, std::int64_t hi, int b, int depth,
                      bool loMoved, bool hiMoved) {
  Step charged(*this, "bisection");
  const std::int64_t firstLo = lo;
  const std::int64_t firstHi = hi;
  const int classifyTracks = ClassifyTracks(a, b);
  const std::int64_t span =
      static_cast<std::int64_t>(classifyTracks) * std::max(a, b) * kSectorBytes;
  int failures = 0;
  bool onGrids = false;  // tried once
  // A probe on neither zone's grid was given to one: a zone between, of a
  // length within two sectors of both that its windows fit alike, may lie
  // there.
  const bool roomBetween = std::abs(a - b) >= 2 && std::abs(a - b) <= 4;
  bool offBoth = false;
  // Near the boundary a probe fits both lengths and lies on both grids: the
  // side it was given may be the wrong one, and the bound it moved may then
  // lie past the boundary by as many tracks (bytes before lo; past hi, the
  // probe's own tracks too).
  const std::int64_t alike =
      TracksOnBothGrids(a, b, StepFor(std::min(a, b), std::max(a, b)), BlockSectors()) *
      std::max(a, b) * kSectorBytes;
  const std::int64_t blurred[2] = {alike, alike + span};
  std::int64_t slack[2] = {loMoved ? blurred[0] : 0, hiMoved ? blurred[1] : 0};
  // Where the two zones before this one held as many tracks, this one is
  // looked for first where as many put its end: zones are often alike.
  std::int64_t forecast[2] = {-1, -1};
  const std::size_t n = boundaries_.size();
  // Behind a host that waits turns, a place right at a boundary pins a
  // length a sector off as often: no forecast there. Nor where a read-ahead
  // answers reads, whose track starts each cost reads far away: a forecast
  // that misses costs a place's worth of them.
  if (!turnWaiting_ && !cacheAnswers_ && n >= 3 && boundaries_[n - 1].inner == a &&
      boundaries_[n - 2].inner == boundaries_[n - 1].outer &&
      boundaries_[n - 3].inner == boundaries_[n - 2].outer) {
    const std::int64_t end = ForecastZoneEnd(
        boundaries_[n - 3].sector, boundaries_[n - 2].outer, boundaries_[n - 2].sector,
        boundaries_[n - 1].outer, boundaries_[n - 1].sector, a);
    if (!ForecastProbes(end, lo / kSectorBytes, hi / kSectorBytes, std::max(a, b),
                        classifyTracks, &forecast[0], &forecast[1])) {
      forecast[0] = forecast[1] = -1;
    }
  }
  // Where the boundaries fall behind the budget, the probe past the
  // forecast boundary comes first: the zone it shows is then looked for
  // where the grids meet near the forecast, with no probe before it.
  const std::int64_t forecastEnd = forecast[1] >= 0 ? forecast[1] - std::max(a, b) : -1;
  const bool pastFirst = forecastEnd >= 0 && !stalls_ && BoundariesBehind(lo);
  if (pastFirst) std::swap(forecast[0], forecast[1]);
  bool nearForecast = false;  // the probe past it showed the inner zone
  int forecastTried = 0;
  while (hi - lo > span) {
    if (nearForecast) {
      nearForecast = false;
      if (FitNearForecast(forecastEnd, lo, a, hi, b)) return;
    }
    // Both zones' starts known, the boundary lies where their grids meet:
    // once only one such place is left, a probe there settles it.
    const std::int64_t c =
        onGrids || Spent(boundariesBudget_) ? -1 : GridBoundary(lo, a, hi, b, slack);
    if (c >= 0) {
      onGrids = true;
      if (FitOnGrids(c, lo, a, hi, b)) return;
    }
    if (Spent(boundariesBudget_)) {
      LeaveForLater(lo, a, hi, b, depth, loMoved || lo != firstLo, hiMoved || hi != firstHi);
      return;
    }
    // After a probe that showed no tracks, the next one a little aside.
    std::int64_t middle =
        device_.Align(lo + (hi - lo) / (failures == 0 ? 2 : 3));
    bool forecastProbe = false;
    while (failures == 0 && forecastTried < 2) {
      const std::int64_t at = device_.Align(forecast[forecastTried++] * kSectorBytes);
      if (at - lo > span && hi - at > span) {
        middle = at;
        forecastProbe = true;
        break;
      }
    }
    std::int64_t stride = 0;
    int reads = 0;
    std::int64_t step = 0;
    // Which zone a probe lies in its crossings tell, counted as far as it
    // crossed tracks: the stalls that fit neither length need no second run
    // unless neither length fits.
    ProbePeriod p = BoundaryProbe(middle, a, b, classifyTracks, &stride, &reads,
                                  &step, /*outvote=*/false);
    // The crossings fit one of the two lengths, at one track start, when
    // the probe lies inside its zone; the other's error adds up track by
    // track. A probe across the boundary fits neither well, and the period
    // analysis may find no track length in it at all.
    std::vector<TrackWindow> windows =
        reads > kSkippedReads ? CrossingWindows(ms_.data(), reads, kSkippedReads,
                                                middle / kSectorBytes, stride)
                              : std::vector<TrackWindow>{};
    if (stalls_ && reads > kSkippedReads &&
        std::max(WindowsFitting(windows, a), WindowsFitting(windows, b)) <
            kLeastFittingShare * Crossings(windows.size(), reads, stride, std::max(a, b)) &&
        OutvoteStalls(middle, stride * kSectorBytes, reads, start_ + options_.budgetSeconds,
                      std::min(a, b))) {
      p = AnalyseProbePeriod(ms_.data() + kSkippedReads, reads - kSkippedReads,
                             static_cast<int>(stride), HeadTracks::kMisfit);
      windows = CrossingWindows(ms_.data(), reads, kSkippedReads, middle / kSectorBytes,
                                stride);
    }
    if (!p.fits() && static_cast<int>(windows.size()) < kClassifyTracks / 2) {
      // No reads: the budget's end is nearer than a probe's first reads.
      if (reads <= kSkippedReads && !Affords((kSkippedReads + 1) * lastReadMs_)) {
        LeaveForLater(lo, a, hi, b, depth, loMoved || lo != firstLo, hiMoved || hi != firstHi);
        return;
      }
      if (++failures < 3) continue;
      Unresolved(lo, a, hi, b, "見つからない");
      return;
    }
    failures = 0;
    const int fitsA = WindowsFitting(windows, a);
    const int fitsB = WindowsFitting(windows, b);
    const int most = Crossings(windows.size(), reads, stride, std::max(a, b));
    // A probe may hold too few reads a track for a rhythm (at the crossings'
    // pace), or too noisy ones: a length between the two that its crossings
    // fit tells a zone of its own then. Not where the host stalls: most
    // windows are stalls' there, and some length fits as many of them as
    // the probe crossed tracks.
    const int spacing =
        p.fits() || reads <= kSkippedReads || stalls_
            ? 0
            : LengthBetween(windows, a, b, (reads - kSkippedReads) * stride);
    const int m = p.fits() ? p.sectorsPerTrack : spacing > 0 ? spacing : (a + b) / 2;
    // Where a zone's track starts are known, the probe lies in it only when
    // its windows lie on them: a zone between the two, of a length close to
    // one of theirs, fits that length as well.
    const auto offGrid = [&](int spt, std::int64_t offset, bool before) {
      const TrackGrid grid = GridOf(spt, offset, before);
      return grid.known() &&
             WindowsOnGrid(windows, grid) < kLeastFittingShare * most;
    };
    const bool offA = offGrid(a, lo, true);
    const bool offB = offGrid(b, hi, false);
    // Lengths that fit alike: the side whose grid holds them.
    bool toA = fitsA > fitsB || (fitsA == fitsB && std::abs(m - a) <= std::abs(m - b));
    if (fitsA == fitsB && offA != offB) toA = offB;
    const bool fitsAlike = fitsA == fitsB && !offA && !offB;
    if (toA) {
      if (fitsA >= kLeastFittingShare * most && !offA) {
        lo = middle;
        slack[0] = fitsAlike ? blurred[0] : 0;
        continue;
      }
    } else if (fitsB >= kLeastFittingShare * most && !offB) {
      hi = middle;
      slack[1] = fitsAlike ? blurred[1] : 0;
      nearForecast = pastFirst && forecastProbe;
      continue;
    }
    // Near the boundary a probe often lies across it; far from it, seldom.
    if (depth >= kDeepestSplit || hi - lo < kLoneProbeSpans * span ||
        (!p.fits() && spacing <= 0)) {
      offBoth = offBoth || (roomBetween && offA && offB);
      if (fitsA >= fitsB) {
        lo = middle;
      } else {
        hi = middle;
      }
    } else {
      // A zone of its own between the two places, or a probe across a
      // boundary.
      // Behind a host late for the fine step, or one that stalls reads, a
      // fine probe saves nothing: each of its reads waits a turn, or is
      // read twice.
      const bool fine = !turnWaiting_ && !stalls_ && BoundariesBehind(middle);
      const bool crossing = spacing > 0 && AtCrossingPace();
      ProfilePlace place =
          crossing ? CrossingPlace(middle, m)
          : fine   ? MeasureBetween(middle, a, b, p, classifyTracks, stride, reads)
                   : ProfilePlace{};
      if (!crossing && !place.exact && (!fine || !forecastProbe)) {
        place = MeasurePlace(middle, m);
      }
      // A probe next to a forecast boundary lies across it whenever the
      // forecast is off, and what it shows tells no side: halving takes
      // over.
      if (forecastProbe && !place.exact) {
        forecastTried = 2;
        continue;
      }
      // A place that shows no length lies across the boundary as often as
      // not: the better fit decides then, as near it.
      if (!place.period.fits()) {
        if (fitsA >= fitsB) {
          lo = middle;
        } else {
          hi = middle;
        }
        continue;
      }
      // A probe across a boundary pins no length down: the nearer one then.
      const int c = place.exact ? place.period.sectorsPerTrack
                    : std::abs(m - a) <= std::abs(m - b) ? a
                                                         : b;
      if (place.exact) found_.push_back(place);
      if (c == a) {
        lo = middle;
      } else if (c == b) {
        hi = middle;
      } else {
        if (pastFirst && forecastProbe && FitNearForecast(forecastEnd, lo, a, middle, c)) {
          Search(middle, c, hi, b, depth + 1, false, hiMoved || hi != firstHi);
          return;
        }
        Search(lo, a, middle, c, depth + 1, loMoved || lo != firstLo);
        Search(middle, c, hi, b, depth + 1, false, hiMoved || hi != firstHi);
        return;
      }
    }
  }
  const bool open = BoundMayLieAtAnotherMeeting(lo, a, b, classifyTracks);
  // Then the meeting before is the boundary when a probe of enough tracks
  // agrees; else the one fitted is left open.
  if (open) {
    const std::int64_t meetings = std::lcm<std::int64_t>(a, b);
    const std::int64_t c =
        BoundaryOnGrids(GridOf(a, lo, true), GridOf(b, hi, false),
                        lo / kSectorBytes - 3 * meetings / 2, lo / kSectorBytes - meetings / 2);
    if (c >= 0 && FitOnGrids(c, lo, a, hi, b)) return;
  }
  FinalFit(lo, a, hi, b);
  boundaries_.back().open = boundaries_.back().open || open || offBoth;
}

std::int64_t Profiler::HeadStep(const std::vector<int>& a,
                               const std::vector<int>& b) const {
  const int shortest =
      std::min(*std::min_element(a.begin(), a.end()), *std::min_element(b.begin(), b.end()));
  // The mean lengths differ by a cylinder's difference over the heads.
  const int other = shortest + static_cast<int>(std::lround(
                                   std::fabs(MeanLength(a) - MeanLength(b))));
  return StepFor(shortest, other);
}

void Profiler::HeadSearch(std::int64_t lo, const std::vector<int>& a, std::int64_t hi,
                          const std::vector<int>& b, int depth) {
  Step charged(*this, "head bisection");
  const int meanA = static_cast<int>(std::lround(MeanLength(a)));
  const int meanB = static_cast<int>(std::lround(MeanLength(b)));
  const int shortest =
      std::min(*std::min_element(a.begin(), a.end()), *std::min_element(b.begin(), b.end()));
  const int longest =
      std::max(*std::max_element(a.begin(), a.end()), *std::max_element(b.begin(), b.end()));
  // A few cylinders, for a pattern's error to add up cylinder by cylinder.
  const int heads = static_cast<int>(std::max(a.size(), b.size()));
  const int tracks = std::max(kClassifyTracks, kHeadCylinders * heads);
  const std::int64_t span = static_cast<std::int64_t>(tracks) * longest * kSectorBytes;
  int failures = 0;
  while (hi - lo > span) {
    if (Spent(boundariesBudget_)) {
      Unresolved(lo, meanA, hi, meanB, kOutOfBudget);
      return;
    }
    const std::int64_t middle =
        device_.Align(lo + (hi - lo) / (failures == 0 ? 2 : 3));
    std::int64_t stride = 0;
    int reads = 0;
    std::int64_t step = 0;
    FollowedProbe(middle, HeadStep(a, b), tracks, shortest, longest, &stride, &reads,
                  &step);
    const std::vector<TrackWindow> windows =
        reads > kSkippedReads ? SwitchWindows(middle, stride, reads)
                              : std::vector<TrackWindow>{};
    if (static_cast<int>(windows.size()) < tracks / 2) {
      if (++failures < 3) continue;
      Unresolved(lo, meanA, hi, meanB, "見つからない");
      return;
    }
    failures = 0;
    const int fitsA = HeadWindowsFitting(windows, a);
    const int fitsB = HeadWindowsFitting(windows, b);
    const int most = static_cast<int>(windows.size());
    if (fitsA > fitsB && fitsA >= kLeastFittingShare * most) {
      lo = middle;
      continue;
    }
    if (fitsB > fitsA && fitsB >= kLeastFittingShare * most) {
      hi = middle;
      continue;
    }
    if (depth >= kDeepestSplit || hi - lo < kLoneProbeSpans * span) {
      if (fitsA >= fitsB) {
        lo = middle;
      } else {
        hi = middle;
      }
      continue;
    }
    // A zone of its own between the two, or a probe across a boundary,
    // which pins no lengths down: the better fitting side then.
    const ProfilePlace place = MeasurePlace(middle, (meanA + meanB) / 2);
    const std::vector<int> c = Pinned(place) ? HeadsOf(place) : std::vector<int>{};
    if (!c.empty()) found_.push_back(place);
    if (c.empty() ? fitsA >= fitsB : SameHeadLengths(c, a)) {
      lo = middle;
    } else if (c.empty() || SameHeadLengths(c, b)) {
      hi = middle;
    } else {
      HeadSearch(lo, a, middle, c, depth + 1);
      HeadSearch(middle, c, hi, b, depth + 1);
      return;
    }
  }
  HeadFinalFit(lo, a, hi, b);
}

void Profiler::HeadFinalFit(std::int64_t lo, const std::vector<int>& a, std::int64_t hi,
                            const std::vector<int>& b) {
  Step charged(*this, "head fit");
  const int shortest =
      std::min(*std::min_element(a.begin(), a.end()), *std::min_element(b.begin(), b.end()));
  const int longest =
      std::max(*std::max_element(a.begin(), a.end()), *std::max_element(b.begin(), b.end()));
  const std::int64_t track = static_cast<std::int64_t>(longest) * kSectorBytes;
  // No wider than one probe reads at the step: a long repetition of heads'
  // lengths drifting against the blocks would have its windows stop short
  // of the boundary.
  const std::int64_t most =
      (kMostStridedReads - kSkippedReads - 1) * WholeBlocks(HeadStep(a, b) * kSectorBytes,
                                                            device_.blockBytes());
  int heads = static_cast<int>(std::max(a.size(), b.size()));
  const auto wide = [&](int h) {
    return hi - lo + std::max(kClassifyTracks, kHeadCylinders * h) * track +
           2 * std::max(kFitTracks, kHeadCylinders * h) * track;
  };
  while (heads > 1 && wide(heads) > most) --heads;
  const std::int64_t span = std::max(kClassifyTracks, kHeadCylinders * heads) * track;
  const std::int64_t around = std::max(kFitTracks, kHeadCylinders * heads) * track;
  const std::int64_t first = device_.Align(std::max(r_.fromByte, lo - around));
  const std::int64_t end = std::min(r_.toByte, hi + span + around);
  Boundary boundary;
  boundary.outer = static_cast<int>(std::lround(MeanLength(a)));
  boundary.inner = static_cast<int>(std::lround(MeanLength(b)));
  boundary.sector = (hi + lo) / 2 / kSectorBytes;
  if (b.size() > 1) boundary.innerHeads = b;
  std::int64_t stride = 0;
  int reads = 0;
  std::int64_t step = 0;
  FollowedProbe(first, HeadStep(a, b), (end - first) / kSectorBytes / shortest + 1,
                shortest, longest, &stride, &reads, &step);
  if (reads > kSkippedReads) {
    const std::vector<TrackWindow> windows = SwitchWindows(first, stride, reads);
    std::vector<int> outer;
    std::vector<int> inner;
    const bool known = cylinderStart_ >= 0 && SameHeadLengths(cylinderHeads_, a);
    const BoundaryFit fit = FitHeadBoundary(
        windows, known ? cylinderHeads_ : a, b, lo / kSectorBytes,
        std::min(end, hi + span) / kSectorBytes, known ? cylinderStart_ : -1, &outer,
        &inner,
        CylinderLength(a) / static_cast<std::int64_t>(CylindersOf(a, BlockSectors())));
    if (fit.sector >= 0) {
      boundary.sector = fit.sector;
      if (a.size() > 1) boundary.outerHeads = outer;
      if (b.size() > 1) boundary.innerHeads = inner;
    }
    // The next zone's cylinders start at this boundary when it is sure.
    cylinderStart_ = -1;
    if (fit.sector >= 0 && !fit.ambiguous && fit.fitting >= kLeastBoundaryFit * fit.windows) {
      cylinderStart_ = fit.sector;
      cylinderHeads_ = inner;
    }
    boundary.fitting = fit.fitting;
    boundary.windows = fit.windows;
    boundary.ambiguous = fit.ambiguous;
  }
  boundary.sector = boundary.sector / BlockSectors() * BlockSectors();
  boundaries_.push_back(boundary);
  // In the heads' order where the fit put them in it.
  AppendLogNotify(context_, "%6s → %6s セクタ/周： %lld ブロック目から (%d/%d)\r\n",
                  HeadLengthsText(boundary.outerHeads.empty() ? a : boundary.outerHeads).c_str(),
                  HeadLengthsText(boundary.innerHeads.empty() ? b : boundary.innerHeads).c_str(),
                  static_cast<long long>(boundary.sector / LogicalSectors()),
                  boundary.fitting, boundary.windows);
}

TrackGrid Profiler::GridOf(int spt, std::int64_t offset, bool before) const {
  TrackGrid grid;
  grid.length = spt;
  grid.tolerance = BlockSectors();
  std::int64_t nearest = -1;
  const std::vector<ProfilePlace>* lists[] = {&r_.places, &found_};
  for (const std::vector<ProfilePlace>* list : lists) {
    for (const ProfilePlace& p : *list) {
      if (!p.exact || p.period.sectorsPerTrack != spt ||
          (before ? p.offset > offset : p.offset < offset)) {
        continue;
      }
      const std::int64_t distance = std::llabs(p.offset - offset);
      if (nearest < 0 || distance < nearest) {
        nearest = distance;
        grid.origin = p.trackStart;
      }
    }
  }
  return grid;
}

void Profiler::Boundaries() {
  Step charged(*this, "boundaries");
  boundariesStart_ = device_.Seconds();
  FollowCrossings();
  int previous = -1;
  // The disk's first track is its first head's.
  if (r_.fromByte == 0 && !r_.places.empty() && r_.places.front().trackStart >= 0 &&
      !r_.places.front().headSectorsPerTrack.empty()) {
    cylinderHeads_ = InHeadOrder(r_.places.front().headSectorsPerTrack,
                                 r_.places.front().trackStart, 0);
    if (!cylinderHeads_.empty()) cylinderStart_ = 0;
  }
  const int count = static_cast<int>(r_.places.size());
  // Only lengths pinned down to the sector tell zones apart: a place whose
  // probe lay across a boundary or whose starts could not be pinned gives
  // a length between.
  bool anyExact = false;
  for (const ProfilePlace& p : r_.places) anyExact = anyExact || Pinned(p);
  for (int i = 0; i < count; ++i) {
    const ProfilePlace& place = r_.places[i];
    if (!place.period.fits()) continue;
    // One that could not be pinned still marks a zone of its own when its
    // length lies well away from the last one taken, and from the next one
    // pinned down, which else stands for its zone with the length to the
    // sector.
    const auto near = [&](int spt) {
      return std::abs(place.period.sectorsPerTrack - spt) <=
             kNearLengthShare * place.period.sectorsPerTrack;
    };
    if (anyExact && !Pinned(place) &&
        (previous < 0 || near(r_.places[previous].period.sectorsPerTrack) ||
         near(NextPinnedLength(r_.places, i)))) {
      continue;
    }
    const bool heads = previous >= 0 && (!place.headSectorsPerTrack.empty() ||
                                         !r_.places[previous].headSectorsPerTrack.empty());
    if (heads && !SameHeadLengths(HeadsOf(r_.places[previous]), HeadsOf(place))) {
      if (boundaries_.empty()) AppendLogNotify(context_, "\r\n区画の境目--->\r\n");
      HeadSearch(r_.places[previous].offset, HeadsOf(r_.places[previous]), place.offset,
                 HeadsOf(place), 0);
    } else if (previous >= 0 && !heads) {
      const int a = r_.places[previous].period.sectorsPerTrack;
      const int b = r_.places[i].period.sectorsPerTrack;
      if (a != b) {
        if (boundaries_.empty()) AppendLogNotify(context_, "\r\n区画の境目--->\r\n");
        Search(r_.places[previous].offset, a, r_.places[i].offset, b, 0);
      }
    }
    previous = i;
    Report(kPlacesDone + (kBoundariesDone - kPlacesDone) * (i + 1) / count);
  }
}

}  // namespace qv::profiling
