// The surface profile's measuring steps, one object shared by the files
// that hold them: reads, places, boundaries, zones and seeks.
#pragma once

#include "estimate/surface_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "drive/physical_drive.h"
#include "estimate/caught_behind.h"
#include "estimate/caught_read.h"
#include "estimate/caught_settle.h"
#include "estimate/estimation_context.h"
#include "estimate/fine_fold_scan.h"
#include "estimate/followed_stride.h"
#include "estimate/paced_head_lengths.h"
#include "estimate/head_track_start.h"
#include "estimate/head_tracks.h"
#include "estimate/host_pace.h"
#include "estimate/left_search.h"
#include "estimate/stalled_reads.h"
#include "estimate/track_blocks.h"
#include "estimate/track_grid.h"
#include "estimate/zone_boundary.h"
#include "probe/profile_reads.h"
#include "probe/rate_probes.h"

namespace qv::profiling {

// The first probe of a place without a neighbour to go by: a stride of
// 64 KiB shows a few tracks on any disk in a few hundred reads.
constexpr int kPilotStep = 128;
constexpr int kPilotReads = 256;
// The first reads of a probe carry the seek to it.
constexpr int kSkippedReads = 8;
// Strides of about this share of a track, away from small fractions, so
// that the crossings fall at ever other places within the stride and pin the
// track length down to the sector.
constexpr double kReadsPerTrack = 12.45;
// Each read costs a turn when the host is late: fewer, coarser ones.
constexpr double kTurnWaitingReadsPerTrack = 5.45;
// Tries of how finely a host late for a fine stride still follows one.
constexpr int kPaceTries = 3;
// Tries of the turnaround behind such a host before its seeks.
constexpr int kTurnaroundTries = 8;
constexpr int kPlaceTracks = 24;
// Enough tracks to tell two neighbouring zones' lengths apart, and tracks on
// each side of a boundary for its final fit.
constexpr int kClassifyTracks = 6;
constexpr int kFitTracks = 8;
// Coarser strides than wished make up with more tracks, up to this many.
constexpr int kMostClassifyTracks = 32;
// A short probe inside a zone fits nearly all its crossings to the zone's
// track length; between two places at most this many zones are looked for.
constexpr double kLeastFittingShare = 0.9;
constexpr int kDeepestSplit = 6;
constexpr std::int64_t kLoneProbeSpans = 16;
// Where two zones' lengths differ by little the stride must be finer than
// that difference for a track's error to show.
constexpr double kStridesPerDifference = 1.5;
constexpr double kFinestReadsPerTrack = 64;
// A pair of reads across a track start waits for the switch to the next
// track, a large part of a millisecond; a host path's noise stays below.
constexpr double kLeastCrossingMs = 0.25;
constexpr int kStartTries = 8;
// Farther than any read-ahead segment reaches.
constexpr std::int64_t kAwayBytes = 67108864;  // 64 MiB
// Read-ahead segments counted at most.
constexpr int kMostSegments = 32;
// Track starts pinned down in a row to see each head's length twice, up to
// eight heads.
constexpr int kHeadStarts = 17;
// Probes between zones of heads of their own lengths span a few cylinders.
constexpr int kHeadCylinders = 3;
// Host stalls add windows that fit no length; most must fit the one found.
constexpr double kLeastExactShare = 0.6;
// A boundary that fits a track away as well is fitted again with windows
// this many times narrower: a stride as much finer, or, where the host
// cannot follow that one and would wait a turn a read, probes of the same
// stride each set off by a share of it, whose windows overlap.
constexpr std::int64_t kFinerFit = 3;
// A finer probe that takes this many times as long as a followed one is
// given up.
constexpr double kFollowedSlack = 2;
constexpr std::int64_t kRefitTracks = 4;
// The share of a boundary's crossings that must fit it.
constexpr double kLeastBoundaryFit = 0.9;
// Tracks either side of a boundary that both zones' grids place, to check it.
constexpr int kGridFitTracks = 8;
constexpr int kMostGridFitTracks = 64;
// Lengths closer than this share are one zone's measured less well.
constexpr double kNearLengthShare = 0.01;
// The rate: the difference of a read of one track and one of five, both
// right after the same positioning read.
constexpr int kShortTracks = 1;
constexpr int kLongTracks = 5;
constexpr std::uint32_t kUnknownTrackBytes = 1048576;
// The share of the budget for the places of the rate curve, and their count.
constexpr double kPlacesShare = 0.25;
constexpr int kFewestPoints = 8;
constexpr int kMostPoints = 256;
// Seek distances from one track to the full stroke, each measured twice,
// and the random reads of the scatter.
constexpr int kSeekDistances = 12;
constexpr int kSeekRepeats = 2;
constexpr int kRandomReads = 96;
constexpr std::uint32_t kRandomSeed = 20;
// The layout: from a few track starts in the first part of the range,
// seeks to distances growing by a ratio, and how much one must fall.
constexpr int kLayoutOrigins = 3;
constexpr int kLeastLayoutOrigins = 2;
constexpr double kLayoutShare = 0.5;
constexpr double kLayoutNearest = 8;
constexpr double kLayoutFarthest = 4096;
constexpr double kLayoutRatio = 1.41421356;
// Seeks that must fall by a tenth of a millisecond need waits to a few
// hundredths of one.
constexpr int kLayoutResolution = 256;
constexpr double kLeastSeekDropMs = 0.1;
constexpr double kLeastSeekMs = 0.1;
constexpr double kLeastSeekDropShare = 0.08;
// Past the next track, the nearest distance's seek rises by twice the least
// drop: a fold of a narrow band, caught between distances a ratio apart,
// still falls by one.
constexpr double kLayoutFoldDrops = 2;
// Where the seeks rise less than that, from the same nearest distance at
// half the ratio, each seek to a block and settled: a fall of a hundredth
// of a millisecond counts past the spreads. Timed on until the seeks rise
// as far as the layout's drops need, and then over a fold's width (twice
// the distance) more.
constexpr int kFineFoldResolution = 4096;
constexpr double kFineFoldRatio = 1.18920712;
constexpr double kLeastFineDropMs = 0.01;
constexpr int kFineFoldWidth = 4;
// The next track's and the nearest distance's seeks, which every other is
// weighed against, settle with twice a seek's reads.
constexpr int kFineFoldBaseReads = 32;
// A seek to distances a ratio apart rises by at most that ratio more each
// time on a seek curve, twice to leave room for the knee.
constexpr double kFineFoldLeap = 2;
// A host whose first block caught moves by a fifth of the least drop: the
// layout's seeks settle on their drops with a few reads each, more behind
// a host whose turnaround varies, up to twice a seek's.
constexpr double kLayoutJitterMs = 0.02;
constexpr int kLayoutSettleReads = 8;
constexpr int kMostLayoutSettleReads = 32;
// A caught read this much longer than when read again was stalled; a
// slower host path jitters by as much more.
constexpr double kStalledSeekMs = 0.05;
constexpr double kStalledShare = 0.25;
// The time before a read is found again this many times.
constexpr int kOverheadRepeats = 6;
// A read near the one first caught waits a turn for a stall of any length:
// it must wait three times to count as waiting.
constexpr int kWaitedReads = 3;
// A seek's bisection takes a dozen reads, each of which a stall would lead
// astray: where the host stalls, the fastest of three.
constexpr int kSeekReads = 3;
// The bisection of the rotational wait stops at this share of a turn.
constexpr int kWaitResolution = 512;
// Reads that settle on a seek's drop, and how small its spread must be to
// call it sure: two standard errors within half the 5 % a seek may be off.
constexpr int kSeekSettleReads = 16;
constexpr double kSureSeekSigmas = 2;
constexpr double kSureSeekShare = 0.025;
// Reads behind a lead within this many blocks of the first one caught
// tell the turn, which must be the places' to this share.
constexpr int kTurnBehindBlocks = 8;
constexpr double kTurnBehindShare = 0.01;
// Reads that settle on each first block caught behind a host whose
// turnaround varies: more than a seek's, for the time taken out of them all.
constexpr int kTurnaroundReads = 32;
// The scatter of the turnaround's few settles, found as low as 0.63 of the
// true one one time in ten, is taken at as much more where it makes a seek
// sure.
constexpr double kSettleSpreadBound = 1.6;
// Shares of the work: places, boundaries, seeks.
constexpr double kPlacesDone = 0.3;
// Shares of the budget after which each part stops where it is.
constexpr double kPlacesBudget = 0.35;
constexpr double kBoundariesBudget = 0.86;
constexpr double kSeeksBudget = 0.95;
constexpr double kBoundariesDone = 0.8;

constexpr const char* kOutOfBudget = "予算切れ";

struct Boundary {
  std::int64_t sector = 0;
  int outer = 0;
  int inner = 0;
  int fitting = 0;
  int windows = 0;
  bool ambiguous = false;
  // It may lie far from where it was put.
  bool open = false;
  // The heads' own lengths of the zones on either side, head by head,
  // where they differ.
  std::vector<int> outerHeads;
  std::vector<int> innerHeads;
};

// Each head's length where they differ, else the one length.
inline std::vector<int> HeadsOf(const ProfilePlace& place) {
  return place.headSectorsPerTrack.empty()
             ? std::vector<int>{place.period.sectorsPerTrack}
             : place.headSectorsPerTrack;
}

// A length that tells zones apart: pinned down to the sector, or each
// head's.
inline bool Pinned(const ProfilePlace& place) {
  return place.exact || !place.headSectorsPerTrack.empty();
}

// The length of the first place after `i` that pinned one down; 0: none.
inline int NextPinnedLength(const std::vector<ProfilePlace>& places, int i) {
  for (std::size_t k = static_cast<std::size_t>(i) + 1; k < places.size(); ++k) {
    if (places[k].period.fits() && Pinned(places[k])) return places[k].period.sectorsPerTrack;
  }
  return 0;
}

class Profiler {
 public:
  Profiler(EstimationContext& context, const ProfileOptions& options,
           ProfileRecord& record)
      : context_(context),
        options_(options),
        r_(record),
        device_(record.drive),
        ms_(kMostStridedReads),
        again_(kMostStridedReads) {}

  bool ok() const { return device_.ok(); }
  void Run();

 private:
  // Charges the drive time while it lives to the step `name`, where the
  // options ask for it.
  class Step {
   public:
    Step(Profiler& p, const char* name) : p_(p) {
      if (p_.options_.timeSteps) p_.steps_.Enter(name, p_.device_.Seconds());
    }
    ~Step() {
      if (p_.options_.timeSteps) p_.steps_.Leave(p_.device_.Seconds());
    }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

   private:
    Profiler& p_;
  };
  // Reads and places go by the read unit, the table by logical blocks.
  std::int64_t BlockSectors() const { return device_.blockBytes() / kSectorBytes; }
  std::int64_t LogicalSectors() const { return r_.blockBytes / kSectorBytes; }
  std::int64_t AlignUp(std::int64_t bytes) const {
    return device_.Align(bytes + device_.blockBytes() - 1);
  }
  void Report(double share);
  // True once the run has used this share of its budget.
  bool Spent(double share) const {
    return device_.Seconds() - start_ > share * options_.budgetSeconds;
  }
  // True when `ms` more of drive time still fit the budget.
  bool Affords(double ms) const {
    return (device_.Seconds() - start_) * 1000 + ms <= options_.budgetSeconds * 1000;
  }
  // The device's read after a positioning one, left out (negative) when it
  // would overrun the budget at the slowest pace seen.
  double After(std::int64_t lead, std::int64_t offset, std::uint32_t bytes);
  // Gives up at `deadline` (drive seconds; the budget's end when earlier).
  // `outvote`: on a host that stalls, run twice (OutvoteStalls).
  ProbePeriod Probe(std::int64_t offset, std::int64_t stepSectors,
                    std::int64_t tracks, int spt, std::int64_t* strideSectors,
                    int* reads, double deadline = -1, bool outvote = true);
  // On a host that stalls reads, or where the probe's reads in ms_ stand
  // apart more often than it crossed tracks of `spt`, runs it once more and
  // keeps the faster time of each read; true when ms_ changed.
  bool OutvoteStalls(std::int64_t offset, std::int64_t stride, int reads,
                     double untilSeconds, int spt);
  // The windows of a probe that crossings account for: where the host
  // stalls, no more than the tracks of `spt` it crossed, the rest stalls
  // that fit no length.
  int Crossings(std::size_t windows, int reads, std::int64_t stride, int spt) const {
    const std::int64_t tracks = (reads - kSkippedReads) * stride / spt;
    return static_cast<int>(stalls_ && reads > kSkippedReads
                                ? std::min<std::int64_t>(windows, std::max<std::int64_t>(1, tracks))
                                : windows);
  }
  // Reads `timeAt` gives, each timed `times` times where the host stalls.
  UnitTime Outvoted(const UnitTime& timeAt, int times = 2) const {
    return stalls_ ? FastestOf(timeAt, times) : timeAt;
  }
  // Reads that either catch their sector or wait a turn: where the host
  // stalls, one that waited is timed again, up to three times.
  UnitTime CaughtOrWaited(const UnitTime& timeAt) const {
    return stalls_ ? AgainWhileSlow(timeAt, periodMs_ / 2, kWaitedReads) : timeAt;
  }
  // Behind a host that waits turns, a probe whose reads many waited a turn
  // is taken again at a step that the host follows on tracks of `longest`
  // sectors too. *taken: the step it was taken at.
  ProbePeriod FollowedProbe(std::int64_t offset, std::int64_t step, std::int64_t tracks,
                            int spt, int longest, std::int64_t* strideSectors, int* reads,
                            std::int64_t* taken, bool outvote = true);
  // A probe of a boundary between tracks of `a` and `b` sectors at the step
  // that tells them apart, coarser where the drive does not follow that one:
  // such a probe is stopped soon and taken again at a coarser step. *step:
  // the step it was taken at.
  ProbePeriod BoundaryProbe(std::int64_t offset, int a, int b, std::int64_t tracks,
                            std::int64_t* strideSectors, int* reads,
                            std::int64_t* step, bool outvote = true);
  // The windows of probes at `stride` from `first` on, each set off by a
  // share of it.
  std::vector<TrackWindow> ShiftedWindows(std::int64_t first, std::int64_t stride,
                                          std::int64_t tracks, int spt);
  std::int64_t StepFor(int spt, int other) const;
  // The stride wished for before the host's pace is taken into account.
  double FineStep(int spt, int other) const;
  // The tracks of a probe that tells a zone of `a` from one of `b`.
  int ClassifyTracks(int a, int b) const;
  // How finely the host follows, learnt once from a probe at `offset` whose
  // reads waited turns.
  void LearnHostPace(std::int64_t offset, const ProbePeriod& p);
  // Where no stride that shows a rhythm is followed, how coarse a stride
  // the host follows, tried from `from` units on.
  void LearnCrossingPace(std::int64_t offset, const ProbePeriod& p, int from);
  // From the boundaries on, that stride is the finest one.
  void FollowCrossings();
  // True when the boundaries go at that pace.
  bool AtCrossingPace() const {
    return crossingShare_ > 0 && followedShare_ == crossingShare_;
  }
  // A place of about `guess` sectors a track at that pace: its length from
  // the crossings, pinned down as a place's; no length where it is not.
  ProfilePlace CrossingPlace(std::int64_t offset, int guess);
  ProfilePlace MeasurePlace(std::int64_t offset, int guess);
  // A zone between places of `a` and `b` sectors, its length pinned down
  // where it can be; no rate. `probed`: the probe of `probedTracks` tracks
  // there whose reads ms_ still holds.
  ProfilePlace MeasureBetween(std::int64_t offset, int a, int b, const ProbePeriod& probed,
                              std::int64_t probedTracks, std::int64_t probedStride,
                              int probedReads);
  // True when the boundaries found up to `offset`, at their pace so far,
  // leave too little of their budget for the rest of the range.
  bool BoundariesBehind(std::int64_t offset) const;
  // The boundary where the grids meet from a probe's tracks before the
  // `forecast` sector on to a probe's past hi, once a probe there agrees.
  bool FitNearForecast(std::int64_t forecast, std::int64_t lo, int a, std::int64_t hi,
                       int b);
  // True when `lo`, a bound of the search between zones of `a` and `b`
  // sectors set by probes of `tracks` tracks, may lie at a meeting of their
  // grids inside the inner zone rather than before the boundary.
  bool BoundMayLieAtAnotherMeeting(std::int64_t lo, int a, int b, int tracks);
  // `followed`: the reads of the probe came in time, none waited a turn.
  std::int64_t TrackStart(std::int64_t low, std::int64_t stride, double modalMs,
                          bool followed = false);
  // `count` one-block reads from `first` on, kAwayBytes apart; false when
  // one fails or falls outside the range.
  bool FarReads(std::int64_t first, int count);
  // The first of `count` places kAwayBytes apart, all far from [low, high]
  // and inside the range; -1 when there is no room.
  std::int64_t FarFrom(std::int64_t low, std::int64_t high, int count) const;
  // Reads far from [low, high], one for each segment the drive keeps, so
  // that none holds a block near them.
  bool PushOutSegments(std::int64_t low, std::int64_t high);
  // Sets segments_ from reads that the read-ahead answers sooner than
  // `modalMs` - `margin`.
  void CountSegments(double modalMs, double margin);
  // 1 when the pair of reads from block `at`, `stride` sectors apart,
  // crosses a track start, 0 when not, -1 when a read fails.
  int PairCrosses(std::int64_t at, std::int64_t stride, double modalMs, bool followed);
  // As TrackStart, where a start whole tracks of `spt` sectors from the
  // sector `gridStart` lies in the window: the two pairs next to it confirm
  // it, else the bisection looks.
  std::int64_t StartOnGrid(std::int64_t low, std::int64_t stride, double modalMs,
                           bool followed, std::int64_t gridStart, std::int64_t spt);
  // `gridSpt` > 0: each start is looked for on that grid first (StartOnGrid).
  std::int64_t FirstTrackStart(const std::vector<TrackWindow>& windows, int from,
                               int step, std::int64_t stride, double modalMs,
                               bool followed, std::int64_t gridStart = -1,
                               std::int64_t gridSpt = 0);
  // Each head's length from consecutive track starts pinned down, where
  // they differ: the first start in *first, and the revolution from the
  // reads within the tracks in *periodMs.
  // With `slowOnly`, the crossings are the reads slower than a switch's
  // least cost: heads whose lengths differ much.
  std::vector<int> HeadLengths(std::int64_t offset, std::int64_t stride, int reads,
                               int turnsWaited, bool slowOnly, std::int64_t* first,
                               double* periodMs);
  // `onGrid`: the third start, where the first two put it, is confirmed by
  // the two pairs next to it (StartOnGrid).
  bool ExactTrack(std::int64_t offset, std::int64_t stride, int reads,
                  ProfilePlace& place, bool onGrid = false);
  // How the reads within each track of the probe just taken ran against
  // the one pace of the place's pinned length: on a disk of blocks of more
  // than a sector, heads whose lengths differ by less than one leave the
  // track starts where that length puts them.
  TrackPaces TrackPacesOf(std::int64_t stride, int reads, const ProfilePlace& place,
                          double* errorMs) const;
  // Where they ran at paces of their own, each head's length from them and
  // the starts ExactTrack pinned down, in the order met from the place's
  // track start on; empty unless they tell them.
  std::vector<int> HeadsByPaces(std::int64_t offset, std::int64_t stride, int reads,
                                double errorMs, const ProfilePlace& place) const;
  // The median of a probe's reads, and the windows of those that a switch
  // to another track slows down: heads of lengths of their own make the
  // reads within their tracks differ as well.
  double MedianRead(int reads) const;
  std::vector<TrackWindow> SwitchWindows(std::int64_t offset, std::int64_t stride,
                                         int reads) const;
  double RevolutionWithin(std::int64_t firstSector, std::int64_t stride, int reads,
                          int turnsWaited, const std::vector<std::int64_t>& starts) const;
  std::int64_t PlaceSpan(int spt) const {
    return static_cast<std::int64_t>(kPlaceTracks + 2) * spt * kSectorBytes;
  }
  void Places();
  void Boundaries();
  // `loMoved`, `hiMoved`: that bound was set by probes judged against
  // another pair of zones, which near a boundary fit this pair's lengths
  // alike: it may lie past the boundary.
  void Search(std::int64_t lo, int a, std::int64_t hi, int b, int depth,
              bool loMoved = false, bool hiMoved = false);
  // The track starts of the zone of `spt` sectors from the nearest place
  // pinned down at or before (after) `offset`.
  TrackGrid GridOf(int spt, std::int64_t offset, bool before) const;
  void FinalFit(std::int64_t lo, int a, std::int64_t hi, int b);
  // The one sector from lo to a span past hi (bytes) on both zones' grids,
  // or as many bytes more before lo and past hi as `slack` says; -1 when
  // there is none or more.
  std::int64_t GridBoundary(std::int64_t lo, int a, std::int64_t hi, int b,
                            const std::int64_t slack[2]) const;
  // The boundary at sector `c` once a probe around it agrees; false, with
  // nothing noted, when it does not.
  bool FitOnGrids(std::int64_t c, std::int64_t lo, int a, std::int64_t hi, int b);
  // The same between zones of which one at least has heads of their own
  // lengths.
  std::int64_t HeadStep(const std::vector<int>& a, const std::vector<int>& b) const;
  void HeadSearch(std::int64_t lo, const std::vector<int>& a, std::int64_t hi,
                  const std::vector<int>& b, int depth);
  void HeadFinalFit(std::int64_t lo, const std::vector<int>& a, std::int64_t hi,
                    const std::vector<int>& b);
  // A boundary left between lo and hi: the budget ran out, or the probes
  // showed no tracks.
  void Unresolved(std::int64_t lo, int a, std::int64_t hi, int b, const char* why);
  // A search the budget cut short: noted where it stopped, its boundary
  // left unresolved.
  void LeaveForLater(std::int64_t lo, int a, std::int64_t hi, int b, int depth,
                     bool loMoved, bool hiMoved);
  // The boundaries the budget left unfound looked for again, from where
  // their searches stopped, with what the seeks left of the budget; the
  // zone table then made again.
  void ResumeBoundaries();
  void Zones();
  int TrackAt(std::int64_t offset) const;
  // The zone holding `offset`; the last one past them all (zones not empty).
  const ProfileZone& ZoneAt(std::int64_t offset) const;
  double MeanTrack() const;
  // True when every zone's track holds whole read blocks.
  bool TracksOfWholeBlocks() const;
  // The byte offset of a track start near `offset` in a zone whose track
  // starts are known, and that zone's track length; -1 when none.
  std::int64_t TrackStartNear(std::int64_t offset, int* spt) const;
  void Seeks();
  // Reads of a track's first block, each after a lead `u` blocks before the
  // track's end, which no read-ahead holds: on two tracks far apart in
  // turn, of *spt sectors each, kept in behindReads_; empty where there are
  // no such tracks whose starts are known.
  UnitTime BehindLead(int* spt);
  // The seek from `d` bytes past the track start `y` (of `spt` sectors) back
  // to it, its rotational wait taken out; `settle` reads more settle on
  // its drop (none: the one search, its caught read timed again).
  bool SeekTo(std::int64_t y, int spt, std::int64_t d, int resolution,
              SeekPoint* s, int settle = 0);
  // The same, timed once more from half a turn farther where its reads
  // (`settle` > 0) did not settle.
  bool SettledSeekTo(std::int64_t y, int spt, std::int64_t d, int resolution,
                     SeekPoint* s, int settle);
  // One such seek; *settled: its reads settled on the drop.
  bool SeekFrom(std::int64_t y, int spt, std::int64_t d, int resolution,
                SeekPoint* s, int settle, bool* settled);
  // The time before a read from the block right after the lead
  // (`afterLead`, on a track of `units` blocks) that is caught half the
  // time, settled on from each of `tries` (first blocks caught), and how
  // well it and one seek settled alike are known; false when the reads do
  // not settle.
  struct TurnaroundSettle {
    double overheadMs = 0;
    double overheadSpreadMs = 0;
    double seekSpreadMs = 0;
  };
  bool SettleTurnaround(const UnitTime& afterLead, const std::vector<int>& tries,
                        int units, double blockMs, TurnaroundSettle* t);
  // The step of reads settling on a drop along a track of `units` units.
  int SettleStep(int units, double unitMs) const;
  // Where the turnaround's reads were settled on, `settle` reads know a
  // drop no better than those settled alike scattered, whatever their own
  // levels say; 0 elsewhere.
  double SettledSpreadFloor(int settle) const {
    return settledSeekSpreadMs_ >= 0 && settle > 0
               ? settledSeekSpreadMs_ *
                     std::sqrt(static_cast<double>(kSeekSettleReads) / settle)
               : 0;
  }
  // A seek's standard error where it is graded: where the time before a
  // read was settled on, the scatter of its few settles at its bound.
  double SureSpreadMs(const SeekPoint& s) const;
  TrackLayout Layout();
  // From the track start `y` of `spt` sectors, the layout's distances timed
  // to a block.
  FoldScan FineFold(std::int64_t y, int spt);
  void LogPlace(const ProfilePlace& place);
  void WriteTable();

  EstimationContext& context_;
  const ProfileOptions& options_;
  ProfileRecord& r_;
  ProfileDevice device_;
  std::vector<double> ms_;
  std::vector<double> again_;  // a probe's second run
  bool stalls_ = false;        // the host stalls reads now and then
  bool stallsTested_ = false;
  double start_ = 0;
  double periodMs_ = 0;
  double lastReadMs_ = 0;  // the mean read of the last probe
  double slowestMs_ = 0;   // the slowest one-block read seen
  double msPerByte_ = 0;   // the slowest transfer seen
  bool turnWaiting_ = false;
  // The least share of a turn between reads that the host follows; 0 when
  // unknown or more than a usable stride.
  double followedShare_ = 0;
  // Where none is: a share short enough that every read waits one turn.
  double waitedShare_ = 0;
  // The least share of a turn between reads that shows the crossings, where
  // followedShare_ is 0 and the host follows one; 0 otherwise.
  double crossingShare_ = 0;
  bool paceLearned_ = false;
  bool seeksInDoubt_ = false;  // the turnaround taken out of them varies
  // How far the host's jitter moves the first block caught, in ms.
  double caughtJitterMs_ = 0;
  // The time before a read, taken out of every seek, is the mean of a few
  // first blocks caught: off by about the jitter over their root.
  double OverheadSpreadMs() const {
    return overheadSpreadMs_ >= 0
               ? overheadSpreadMs_
               : caughtJitterMs_ / std::sqrt(static_cast<double>(kOverheadRepeats));
  }
  // Where the time before a read was settled on, its standard error, and
  // that of one seek settled alike (also learnt for the layout alone behind
  // a host that jitters widely); -1: not.
  double overheadSpreadMs_ = -1;
  double settledSeekSpreadMs_ = -1;
  double probeStart_ = 0;  // when the last place's own probe began
  double boundariesStart_ = 0;  // when the search for boundaries began
  double headsSeconds_ = 0;  // searches for each head's length so far
  std::int64_t placesEnd_ = 0;  // where the last place was planned
  bool stopped_ = false;  // the last probe ended before its last read
  int timed_ = 0;         // and the reads it timed
  StrideFloor floor_;
  // A read-ahead answered a pair of reads timed at a track start.
  bool cacheAnswers_ = false;
  std::vector<BehindRead> behindReads_;
  // How late the host sees a completion, where the reads behind a lead
  // told the time before a read; 0 elsewhere.
  double behindNoiseMs_ = 0;
  // The read-ahead segments the drive keeps at once, where counted; 0: not.
  int segments_ = 0;
  std::vector<Boundary> boundaries_;
  // Searches the budget cut short, where they stopped.
  std::vector<LeftSearch> left_;
  // The share of the budget after which the searches stop where they are.
  double boundariesBudget_ = kBoundariesBudget;
  std::vector<ProfilePlace> found_;  // zones met between places
  std::vector<std::int64_t> exactStarts_;  // the starts ExactTrack last pinned down
  std::vector<std::int64_t> zoneStarts_;  // a track start in each zone, or -1
  // Where the heads have lengths of their own, those met from the zone's
  // track start on; empty otherwise.
  std::vector<std::vector<int>> zonePatterns_;
  // The first sector of a cylinder of the zone whose inner boundary is
  // looked for next, and its heads' lengths in their order; -1 unknown.
  std::int64_t cylinderStart_ = -1;
  std::vector<int> cylinderHeads_;
  bool headsSeen_ = false;  // a place with each head's length
  // Strides no finer than this (sectors): finer ones fell within a
  // read-ahead that answered them in a rhythm of its own; 0: any.
  std::int64_t leastStride_ = 0;
  StepTimes steps_;
};

}  // namespace qv::profiling
