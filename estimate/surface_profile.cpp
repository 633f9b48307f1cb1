#include "estimate/surface_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "drive/physical_drive.h"
#include "estimate/caught_read.h"
#include "estimate/estimation_context.h"
#include "estimate/followed_stride.h"
#include "estimate/head_tracks.h"
#include "estimate/host_pace.h"
#include "estimate/stalled_reads.h"
#include "estimate/track_blocks.h"
#include "estimate/track_grid.h"
#include "estimate/zone_boundary.h"
#include "probe/profile_reads.h"
#include "probe/rate_probes.h"

namespace qv {

namespace {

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
  // The heads' own lengths of the zones on either side, head by head,
  // where they differ.
  std::vector<int> outerHeads;
  std::vector<int> innerHeads;
};

// Each head's length where they differ, else the one length.
std::vector<int> HeadsOf(const ProfilePlace& place) {
  return place.headSectorsPerTrack.empty()
             ? std::vector<int>{place.period.sectorsPerTrack}
             : place.headSectorsPerTrack;
}

// A length that tells zones apart: pinned down to the sector, or each
// head's.
bool Pinned(const ProfilePlace& place) {
  return place.exact || !place.headSectorsPerTrack.empty();
}

// The length of the first place after `i` that pinned one down; 0: none.
int NextPinnedLength(const std::vector<ProfilePlace>& places, int i) {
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
  ProfilePlace MeasurePlace(std::int64_t offset, int guess);
  // `followed`: the reads of the probe came in time, none waited a turn.
  std::int64_t TrackStart(std::int64_t low, std::int64_t stride, double modalMs,
                          bool followed = false);
  std::int64_t FirstTrackStart(const std::vector<TrackWindow>& windows, int from,
                               int step, std::int64_t stride, double modalMs,
                               bool followed);
  // Each head's length from consecutive track starts pinned down, where
  // they differ: the first start in *first, and the revolution from the
  // reads within the tracks in *periodMs.
  // With `slowOnly`, the crossings are the reads slower than a switch's
  // least cost: heads whose lengths differ much.
  std::vector<int> HeadLengths(std::int64_t offset, std::int64_t stride, int reads,
                               int turnsWaited, bool slowOnly, std::int64_t* first,
                               double* periodMs);
  bool ExactTrack(std::int64_t offset, std::int64_t stride, int reads,
                  ProfilePlace& place);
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
  void Search(std::int64_t lo, int a, std::int64_t hi, int b, int depth);
  // The track starts of the zone of `spt` sectors from the nearest place
  // pinned down at or before (after) `offset`.
  TrackGrid GridOf(int spt, std::int64_t offset, bool before) const;
  void FinalFit(std::int64_t lo, int a, std::int64_t hi, int b);
  // The one sector from lo to a span past hi (bytes) on both zones' grids;
  // -1 when there is none or more.
  std::int64_t GridBoundary(std::int64_t lo, int a, std::int64_t hi, int b) const;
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
  // The seek from `d` bytes past the track start `y` (of `spt` sectors) back
  // to it, its rotational wait taken out.
  bool SeekTo(std::int64_t y, int spt, std::int64_t d, int resolution,
              SeekPoint* s);
  TrackLayout Layout();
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
  bool paceLearned_ = false;
  bool seeksInDoubt_ = false;  // the turnaround taken out of them varies
  double probeStart_ = 0;  // when the last place's own probe began
  double headsSeconds_ = 0;  // searches for each head's length so far
  std::int64_t placesEnd_ = 0;  // where the last place was planned
  bool stopped_ = false;  // the last probe ended before its last read
  int timed_ = 0;         // and the reads it timed
  StrideFloor floor_;
  // A read-ahead answered a pair of reads timed at a track start.
  bool cacheAnswers_ = false;
  std::vector<Boundary> boundaries_;
  std::vector<ProfilePlace> found_;  // zones met between places
  std::vector<std::int64_t> zoneStarts_;  // a track start in each zone, or -1
  // The first sector of a cylinder of the zone whose inner boundary is
  // looked for next, and its heads' lengths in their order; -1 unknown.
  std::int64_t cylinderStart_ = -1;
  std::vector<int> cylinderHeads_;
  bool headsSeen_ = false;  // a place with each head's length
};

void Profiler::Report(double share) {
  if (!options_.progress) return;
  ProfileProgress p;
  p.share = std::clamp(share, 0.0, 1.0);
  p.elapsedSeconds = device_.Seconds() - start_;
  p.leftSeconds = p.share > 0 ? p.elapsedSeconds * (1 - p.share) / p.share : 0;
  options_.progress(p);
}

double Profiler::After(std::int64_t lead, std::int64_t offset,
                       std::uint32_t bytes) {
  const double transferMs = msPerByte_ * bytes;
  if (!Affords(2 * slowestMs_ + transferMs)) {
    ++r_.cuts.readsStopped;
    return -1;
  }
  const double before = device_.Seconds();
  const double ms = device_.After(lead, offset, bytes);
  if (ms >= 0) {
    slowestMs_ = std::max(slowestMs_, (device_.Seconds() - before) * 1000 - ms);
    if (bytes <= device_.blockBytes()) slowestMs_ = std::max(slowestMs_, ms);
  }
  return ms;
}

ProbePeriod Profiler::Probe(std::int64_t offset, std::int64_t stepSectors,
                            std::int64_t tracks, int spt,
                            std::int64_t* strideSectors, int* reads,
                            double deadline, bool outvote) {
  const std::int64_t stride =
      std::max<std::int64_t>(device_.blockBytes(),
                             WholeBlocks(stepSectors * kSectorBytes, device_.blockBytes()));
  *strideSectors = stride / kSectorBytes;
  const std::int64_t wanted =
      tracks * spt / *strideSectors + kSkippedReads + 1;
  std::int64_t n = std::min<std::int64_t>(wanted, kMostStridedReads);
  const std::int64_t room = (r_.toByte - offset) / stride;
  n = std::min(n, room);
  // No more reads than the budget leaves at the pace of the last probe.
  if (lastReadMs_ > 0) {
    const double left =
        (options_.budgetSeconds - (device_.Seconds() - start_)) * 1000 / lastReadMs_;
    n = std::min<std::int64_t>(n, std::max<std::int64_t>(0, static_cast<std::int64_t>(left)));
  }
  *reads = static_cast<int>(n);
  // Past the budget nothing more is read.
  if (n <= kSkippedReads || Spent(1)) {
    *reads = 0;
    return ProbePeriod{};
  }
  // The first probe knows no pace yet: a drive that takes seconds a read
  // stops it before it overruns the budget.
  int timed = 0;
  const double end = start_ + options_.budgetSeconds;
  const double until = deadline < 0 ? end : std::min(deadline, end);
  const bool all = device_.Strided(offset, stride, *reads, until, ms_.data(), &timed);
  double sum = 0;
  for (int i = 0; i < timed; ++i) {
    sum += ms_[i];
    slowestMs_ = std::max(slowestMs_, ms_[i]);
  }
  if (timed > 0) lastReadMs_ = sum / timed;
  stopped_ = !all;
  timed_ = timed;
  if (!all) {
    if (timed > 0 && !Affords(ms_[timed - 1])) ++r_.cuts.readsStopped;
    *reads = 0;
    return ProbePeriod{};
  }
  ProbePeriod period = AnalyseProbePeriod(ms_.data() + kSkippedReads,
                                         *reads - kSkippedReads,
                                         static_cast<int>(*strideSectors));
  if (outvote && OutvoteStalls(offset, stride, *reads, until,
                               period.fits() ? period.sectorsPerTrack : spt)) {
    period = AnalyseProbePeriod(ms_.data() + kSkippedReads, *reads - kSkippedReads,
                                static_cast<int>(*strideSectors));
  }
  return period;
}

bool Profiler::OutvoteStalls(std::int64_t offset, std::int64_t stride, int reads,
                             double untilSeconds, int spt) {
  const int within = reads - kSkippedReads;
  // The test is made at the first place, once whatever two runs show: a
  // host path whose reads wait as they will is not asked at every probe.
  if (!stalls_ && (stallsTested_ || !r_.places.empty() ||
                   !SlowerThanItsTracks(SlowReads(ms_.data() + kSkippedReads, within),
                                        within, stride / kSectorBytes, spt))) {
    return false;
  }
  int timed = 0;
  if (!device_.Strided(offset, stride, reads, untilSeconds, again_.data(), &timed)) {
    return false;
  }
  if (!stalls_) {
    stallsTested_ = true;
    if (!RunsShowStalls(ReadsStalledInOneRun(ms_.data() + kSkippedReads,
                                             again_.data() + kSkippedReads, within),
                        within)) {
      return false;
    }
    stalls_ = true;
    AppendLogNotify(context_, "読み出しが時々止まる： 2 回ずつ読んで速い方を取る\r\n");
  }
  KeepFaster(ms_.data(), again_.data(), reads);
  return true;
}

ProbePeriod Profiler::BoundaryProbe(std::int64_t offset, int a, int b,
                                    std::int64_t tracks,
                                    std::int64_t* strideSectors, int* reads,
                                    std::int64_t* step, bool outvote) {
  const int spt = std::min(a, b);
  const std::int64_t wanted = StepFor(spt, std::max(a, b));
  const std::int64_t coarsest = StepFor(spt, 0);
  const double end = start_ + options_.budgetSeconds;
  for (;;) {
    *step = floor_.Raise(wanted, spt, coarsest, BlockSectors());
    // The places followed the coarsest step already.
    if (turnWaiting_ || *step >= coarsest || floor_.Follows(*step, spt)) {
      return Probe(offset, *step, tracks, spt, strideSectors, reads, -1, outvote);
    }
    // Followed, a probe takes a turn a track, and a seek to begin with.
    const double followedMs =
        static_cast<double>(tracks + 1) * periodMs_ + 2 * slowestMs_;
    const double deadline = device_.Seconds() + kFollowedSlack * followedMs / 1000;
    const ProbePeriod p =
        Probe(offset, *step, tracks, spt, strideSectors, reads, deadline, outvote);
    if (!stopped_ || deadline >= end || Spent(1)) return p;
    // Reads that waited a turn: the drive does not follow the step. A busy
    // host that delays a read in ten, some of them by a turn, leaves the
    // rest in time; the step is then taken on without a deadline.
    const int skip = timed_ > 2 * kSkippedReads ? kSkippedReads : 0;
    if (MostReadsWaited(ms_.data() + skip, timed_ - skip, periodMs_)) {
      floor_.Unfollowed(*strideSectors, spt);
    } else {
      floor_.Followed(*strideSectors, spt);
    }
  }
}

double Profiler::FineStep(int spt, int other) const {
  const bool followed = followedShare_ > 0;
  double step = spt / (turnWaiting_ && !followed ? kTurnWaitingReadsPerTrack
                                                 : kReadsPerTrack);
  // Reads that wait one turn each, never a mix of waits and catches.
  if (waitedShare_ > 0) step = std::min(step, waitedShare_ * spt);
  // A host that waits a turn a read pays a turn for every stride.
  if (other > 0 && (!turnWaiting_ || followed)) {
    step = std::min(step, std::max(spt / kFinestReadsPerTrack,
                                   kStridesPerDifference * std::abs(spt - other)));
  }
  return step;
}

std::int64_t Profiler::StepFor(int spt, int other) const {
  // No finer than the host follows: a read it is late for costs a turn.
  const double step = std::max(FineStep(spt, other), followedShare_ * spt);
  return std::max<std::int64_t>(BlockSectors(), std::llround(step));
}

int Profiler::ClassifyTracks(int a, int b) const {
  const int spt = std::min(a, b);
  const int other = std::max(a, b);
  const double wished = FineStep(spt, other);
  return TracksForStep(kClassifyTracks, std::max(wished, followedShare_ * spt), wished,
                       kMostClassifyTracks);
}

void Profiler::LearnHostPace(std::int64_t offset, const ProbePeriod& p) {
  if (paceLearned_ || !p.fits()) return;
  paceLearned_ = true;
  turnWaiting_ = true;
  const std::uint32_t bytes = device_.blockBytes();
  const int unitSectors = static_cast<int>(BlockSectors());
  const int most = MostFollowedUnits(p.sectorsPerTrack, unitSectors);
  if (most < 1) return;
  // Tries a third of a track apart: at most one of them meets a track start.
  std::vector<int> caught;
  for (int k = 0; k < kPaceTries; ++k) {
    const std::int64_t lead = device_.Align(
        offset + static_cast<std::int64_t>(k) * p.sectorsPerTrack / kPaceTries * kSectorBytes);
    caught.push_back(FirstCaughtUnit(
        [&](int u) {
          return After(lead, lead + static_cast<std::int64_t>(u) * bytes, bytes);
        },
        most, p.periodMs));
  }
  const double host = HostShare(caught, unitSectors, p.sectorsPerTrack);
  followedShare_ = FollowedShare(host);
  if (followedShare_ <= 0) waitedShare_ = WaitedShare(host);
}

ProfilePlace Profiler::MeasurePlace(std::int64_t offset, int guess) {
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
          if (!place.period.fits() && reads > kSkippedReads) tryHeads(true);
        }
        break;
      }
      if (!pilot.fits()) break;
      guess = pilot.sectorsPerTrack;
    }
    probeStart_ = device_.Seconds();
    place.period = Probe(offset, StepFor(guess, 0), kPlaceTracks, guess,
                         &stride, &reads);
    // Late for the stride of a place: once more at one that the host follows.
    // A drive late for the pilot's finer one only is left to the boundaries,
    // which learn the steps it follows as they go.
    if (place.period.fits() && place.period.turnsWaited > 0 && !paceLearned_) {
      LearnHostPace(offset, place.period);
      if (followedShare_ > 0) {
        probeStart_ = device_.Seconds();
        place.period = Probe(offset, StepFor(guess, 0), kPlaceTracks, guess,
                             &stride, &reads);
      }
    }
    triedHeads = false;
    if (place.period.fits()) {
      place.exact = ExactTrack(offset, stride, reads, place);
      break;
    }
    // Heads of lengths far apart fit no one length at all.
    if (headsSeen_ && reads > kSkippedReads && tryHeads(headsSeen_)) break;
    guess = 0;
  }
  if (!place.exact && !triedHeads && reads > kSkippedReads &&
      (r_.places.empty() || headsSeen_)) {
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
  headsSeen_ = headsSeen_ || !place.headSectorsPerTrack.empty();
  const std::int64_t track =
      place.period.fits()
          ? static_cast<std::int64_t>(place.period.sectorsPerTrack) * kSectorBytes
          : kUnknownTrackBytes;
  const std::int64_t shortBytes = AlignUp(kShortTracks * track);
  const std::int64_t longBytes = std::min<std::int64_t>(
      AlignUp(kLongTracks * track), device_.Align(kProfileReadBytes));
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
  return place;
}

// The sector where a track starts, from the window (low, low + stride] of a
// crossing: a read one stride after another crosses a track start exactly
// when it lies between them, so the pair's time tells on which side of a
// sector the start lies; bisection pins it down to the block.
std::int64_t Profiler::TrackStart(std::int64_t low, std::int64_t stride,
                                  double modalMs, bool followed) {
  const std::int64_t block = BlockSectors();
  const double margin = std::max(kLeastCrossingMs, 0.05 * modalMs);
  // 1 when the pair from block `at` crosses a track start, 0 when not, -1
  // when a read fails.
  const auto crosses = [&](std::int64_t at) {
    const std::int64_t offset = at * block * kSectorBytes;
    const std::int64_t next = offset + stride * kSectorBytes;
    const auto apart = [&] {
      for (int tries = 0; tries < 2; ++tries) {
        if (Spent(1)) return -1;
        // A read far from the pair first, so that its lead is no read-ahead's.
        const std::int64_t away = offset - kAwayBytes >= r_.fromByte
                                      ? offset - kAwayBytes
                                      : next + kAwayBytes;
        if (cacheAnswers_ && (away + device_.blockBytes() > r_.toByte ||
                              After(away, away, device_.blockBytes()) < 0)) {
          return -1;
        }
        const double ms = After(offset, next, device_.blockBytes());
        if (ms < 0) return -1;
        // Sooner than the platter brings the sector after the lead: a
        // read-ahead begun by an earlier pair held the lead, and perhaps more.
        if (followed && ms < modalMs - margin) {
          if (cacheAnswers_) return -1;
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
                                       double modalMs, bool followed) {
  for (int i = from, tries = 0;
       i >= 0 && i < static_cast<int>(windows.size()) && tries < kStartTries;
       i += step, ++tries) {
    const std::int64_t start = TrackStart(windows[i].low, stride, modalMs, followed);
    if (start >= 0) return start;
  }
  return -1;
}

// The track length to the sector: the distance between two track starts of
// the probe, pinned down each, over the whole tracks between them.
bool Profiler::ExactTrack(std::int64_t offset, std::int64_t stride, int reads,
                          ProfilePlace& place) {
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
  const std::int64_t m =
      FirstTrackStart(windows, count / 2, 1, stride, period.modalMs, followed);
  const std::int64_t before = std::llround(static_cast<double>(m - a) / spt);
  if (m < 0 || std::llabs(m - a - spt * before) >= BlockSectors() ||
      std::llabs(b - m - spt * (tracks - before)) >= BlockSectors()) {
    return false;
  }
  period.sectorsPerTrack = static_cast<int>(spt);
  place.trackStart = a;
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
  const double modalMs = MedianRead(reads);
  const std::vector<TrackWindow> windows =
      slowOnly ? SwitchWindows(offset, stride, reads)
               : CrossingWindows(ms_.data(), reads, kSkippedReads, offset / kSectorBytes,
                                 stride);
  if (static_cast<int>(windows.size()) < kHeadStarts) return {};
  // Rows of consecutive starts: a start that a host's hiccup kept from
  // being pinned down ends one, and a new one begins after it where the
  // rows so far already repeat heads of their own lengths.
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
  std::size_t lengths = 0;
  for (std::size_t i = 0; i < windows.size() && lengths + 1 < kHeadStarts; ++i) {
    const std::int64_t start = TrackStart(windows[i].low, stride, modalMs);
    if (start < 0) {
      if (repeating() < 2) return {};
      if (!rows.back().empty()) rows.emplace_back();
      continue;
    }
    lengths += !rows.back().empty();
    rows.back().push_back(start);
  }
  if (lengths + 1 < kHeadStarts) return {};
  const std::size_t heads = repeating();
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

std::int64_t Profiler::GridBoundary(std::int64_t lo, int a, std::int64_t hi,
                                    int b) const {
  const std::int64_t span =
      static_cast<std::int64_t>(kClassifyTracks) * std::max(a, b) * kSectorBytes;
  return BoundaryOnGrids(GridOf(a, lo, true), GridOf(b, hi, false), lo / kSectorBytes,
                         std::min(r_.toByte, hi + span) / kSectorBytes);
}

bool Profiler::FitOnGrids(std::int64_t c, std::int64_t lo, int a, std::int64_t hi,
                          int b) {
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
  boundaries_.push_back(boundary);
  AppendLogNotify(context_, "%6d → %6d セクタ/周： %lld ブロック目から (%d/%d)\r\n",
                  a, b,
                  static_cast<long long>(boundary.sector / LogicalSectors()),
                  boundary.fitting, boundary.windows);
  return true;
}

void Profiler::FinalFit(std::int64_t lo, int a, std::int64_t hi, int b) {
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

void Profiler::Search(std::int64_t lo, int a, std::int64_t hi, int b, int depth) {
  const int classifyTracks = ClassifyTracks(a, b);
  const std::int64_t span =
      static_cast<std::int64_t>(classifyTracks) * std::max(a, b) * kSectorBytes;
  int failures = 0;
  bool onGrids = false;  // tried once
  while (hi - lo > span) {
    // Both zones' starts known, the boundary lies where their grids meet:
    // once only one such place is left, a probe there settles it.
    const std::int64_t c =
        onGrids || Spent(kBoundariesBudget) ? -1 : GridBoundary(lo, a, hi, b);
    if (c >= 0) {
      onGrids = true;
      if (FitOnGrids(c, lo, a, hi, b)) return;
    }
    if (Spent(kBoundariesBudget)) {
      Unresolved(lo, a, hi, b, kOutOfBudget);
      return;
    }
    // After a probe that showed no tracks, the next one a little aside.
    const std::int64_t middle =
        device_.Align(lo + (hi - lo) / (failures == 0 ? 2 : 3));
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
                             static_cast<int>(stride));
      windows = CrossingWindows(ms_.data(), reads, kSkippedReads, middle / kSectorBytes,
                                stride);
    }
    if (!p.fits() && static_cast<int>(windows.size()) < kClassifyTracks / 2) {
      if (++failures < 3) continue;
      Unresolved(lo, a, hi, b, "見つからない");
      return;
    }
    failures = 0;
    const int fitsA = WindowsFitting(windows, a);
    const int fitsB = WindowsFitting(windows, b);
    const int most = Crossings(windows.size(), reads, stride, std::max(a, b));
    const int m = p.fits() ? p.sectorsPerTrack : (a + b) / 2;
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
    if (toA) {
      if (fitsA >= kLeastFittingShare * most && !offA) {
        lo = middle;
        continue;
      }
    } else if (fitsB >= kLeastFittingShare * most && !offB) {
      hi = middle;
      continue;
    }
    // Near the boundary a probe often lies across it; far from it, seldom.
    if (depth >= kDeepestSplit || hi - lo < kLoneProbeSpans * span || !p.fits()) {
      if (fitsA >= fitsB) {
        lo = middle;
      } else {
        hi = middle;
      }
    } else {
      // A zone of its own between the two places, or a probe across a
      // boundary.
      ProfilePlace place = MeasurePlace(middle, m);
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
        Search(lo, a, middle, c, depth + 1);
        Search(middle, c, hi, b, depth + 1);
        return;
      }
    }
  }
  FinalFit(lo, a, hi, b);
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
    if (Spent(kBoundariesBudget)) {
      Unresolved(lo, meanA, hi, meanB, kOutOfBudget);
      return;
    }
    const std::int64_t middle =
        device_.Align(lo + (hi - lo) / (failures == 0 ? 2 : 3));
    std::int64_t stride = 0;
    int reads = 0;
    Probe(middle, HeadStep(a, b), tracks, shortest, &stride, &reads);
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
  const int shortest =
      std::min(*std::min_element(a.begin(), a.end()), *std::min_element(b.begin(), b.end()));
  const int longest =
      std::max(*std::max_element(a.begin(), a.end()), *std::max_element(b.begin(), b.end()));
  const int heads = static_cast<int>(std::max(a.size(), b.size()));
  const std::int64_t track = static_cast<std::int64_t>(longest) * kSectorBytes;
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
  Probe(first, HeadStep(a, b), (end - first) / kSectorBytes / shortest + 1, shortest,
        &stride, &reads);
  if (reads > kSkippedReads) {
    const std::vector<TrackWindow> windows = SwitchWindows(first, stride, reads);
    std::vector<int> outer;
    std::vector<int> inner;
    const bool known = cylinderStart_ >= 0 && SameHeadLengths(cylinderHeads_, a);
    const BoundaryFit fit = FitHeadBoundary(
        windows, known ? cylinderHeads_ : a, b, lo / kSectorBytes,
        std::min(end, hi + span) / kSectorBytes, known ? cylinderStart_ : -1, &outer,
        &inner);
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

// True when a place pinned a track of `spt` sectors down.
bool Pinned(const std::vector<ProfilePlace>& places, int spt) {
  return std::any_of(places.begin(), places.end(), [&](const ProfilePlace& p) {
    return Pinned(p) && p.period.sectorsPerTrack == spt;
  });
}

void Profiler::Zones() {
  std::vector<ProfilePlace> all = r_.places;
  all.insert(all.end(), found_.begin(), found_.end());
  std::sort(boundaries_.begin(), boundaries_.end(),
            [](const Boundary& x, const Boundary& y) { return x.sector < y.sector; });
  int firstSpt = 0;
  std::vector<int> firstHeads;
  bool firstOrdered = true;
  bool anyExact = false;
  bool anyHeads = false;
  for (const ProfilePlace& p : r_.places) anyExact = anyExact || Pinned(p);
  for (const ProfilePlace& p : all) anyHeads = anyHeads || !p.headSectorsPerTrack.empty();
  for (const ProfilePlace& p : r_.places) {
    if (p.period.fits() && (Pinned(p) || !anyExact)) {
      firstSpt = p.period.sectorsPerTrack;
      firstHeads = p.headSectorsPerTrack;
      // The disk's first track is its first head's; from elsewhere, the
      // boundary after the zone tells which head its last track is.
      std::vector<int> ordered =
          r_.fromByte == 0 && !firstHeads.empty() ? InHeadOrder(firstHeads, p.trackStart, 0)
                                                  : std::vector<int>{};
      if (ordered.empty() && !boundaries_.empty() && !boundaries_[0].ambiguous &&
          SameHeadLengths(boundaries_[0].outerHeads, firstHeads)) {
        ordered = boundaries_[0].outerHeads;
      }
      if (!ordered.empty()) firstHeads = ordered;
      firstOrdered = firstHeads.empty() || !ordered.empty();
      break;
    }
  }
  if (firstSpt == 0) return;
  const std::int64_t block = LogicalSectors();
  const std::int64_t lastBlock = r_.toByte / r_.blockBytes - 1;
  for (std::size_t z = 0; z <= boundaries_.size(); ++z) {
    ProfileZone zone;
    zone.firstBlock = z == 0 ? r_.fromByte / r_.blockBytes
                             : boundaries_[z - 1].sector / block;
    zone.lastBlock = z == boundaries_.size()
                         ? lastBlock
                         : boundaries_[z].sector / block - 1;
    zone.sectorsPerTrack = z == 0 ? firstSpt : boundaries_[z - 1].inner;
    zone.headSectorsPerTrack = z == 0 ? firstHeads : boundaries_[z - 1].innerHeads;
    if (zone.lastBlock < zone.firstBlock) continue;
    const std::vector<int> zoneHeads = zone.headSectorsPerTrack.empty()
                                           ? std::vector<int>{zone.sectorsPerTrack}
                                           : zone.headSectorsPerTrack;
    double rpmSum = 0;
    int measured = 0;
    for (const ProfilePlace& p : all) {
      const std::int64_t b = p.offset / r_.blockBytes;
      if (!p.period.fits() || b < zone.firstBlock || b > zone.lastBlock) continue;
      rpmSum += p.period.rpm();
      ++measured;
    }
    // A place inside that fits a length well away from the zone's holds a
    // boundary that was never looked for.
    bool contradicted = false;
    for (const ProfilePlace& p : r_.places) {
      const std::int64_t b = p.offset / r_.blockBytes;
      const bool inside = p.period.fits() && b >= zone.firstBlock && b <= zone.lastBlock;
      zone.places += inside;
      contradicted = contradicted ||
                     (inside && std::abs(p.period.sectorsPerTrack - zone.sectorsPerTrack) >
                                    kNearLengthShare * zone.sectorsPerTrack);
    }
    std::vector<std::vector<int>> pinned;
    for (const ProfilePlace& p : all) {
      const std::int64_t b = p.offset / r_.blockBytes;
      if (p.period.fits() && b >= zone.firstBlock && b <= zone.lastBlock) {
        pinned.push_back(Pinned(p) ? HeadsOf(p) : std::vector<int>{});
      }
    }
    const HeadsEvidence heads = JudgeHeads(zoneHeads, pinned, anyHeads);
    contradicted = contradicted || heads == HeadsEvidence::kContradicted;
    std::int64_t trackStart = -1;
    for (const ProfilePlace& p : all) {
      const std::int64_t b = p.offset / r_.blockBytes;
      if (p.exact && p.period.sectorsPerTrack == zone.sectorsPerTrack &&
          b >= zone.firstBlock && b <= zone.lastBlock) {
        trackStart = p.trackStart;
      }
    }
    zone.rpm = measured > 0 ? rpmSum / measured : 60000 / periodMs_;
    // A cylinder's tracks pass one a turn: the heads' mean length a turn.
    zone.mediaMBps = zone.headSectorsPerTrack.empty()
                         ? zone.sectorsPerTrack * 512.0 * zone.rpm / 60 / 1e6
                         : MeanLength(zone.headSectorsPerTrack) * 512.0 * zone.rpm / 60 / 1e6;
    // A boundary that a share of its crossings contradict lies tracks away
    // from where the rest put it, as often as not.
    ZoneDoubt edgeDoubt = contradicted ? ZoneDoubt::kOpenBoundary : ZoneDoubt::kNone;
    for (std::size_t e : {z, z - 1}) {
      if (e >= boundaries_.size()) continue;
      const Boundary& edge = boundaries_[e];
      // Crossings fitted with a length a sector or two off fit a boundary a
      // track away as well: both lengths must have been pinned down.
      if (edge.windows == 0 || !Pinned(all, edge.outer) || !Pinned(all, edge.inner)) {
        edgeDoubt = ZoneDoubt::kOpenBoundary;
      } else if (edge.fitting < kLeastBoundaryFit * edge.windows &&
                 edgeDoubt == ZoneDoubt::kNone) {
        edgeDoubt = ZoneDoubt::kLooseBoundary;
      } else if (edge.ambiguous && edgeDoubt == ZoneDoubt::kNone) {
        edgeDoubt = ZoneDoubt::kTrackOfBoundary;
      }
    }
    // Places cut short by the budget leave the end of the range unvisited:
    // the last zone runs on to it over boundaries never looked for.
    if (z == boundaries_.size() && r_.places.back().offset < placesEnd_) {
      edgeDoubt = ZoneDoubt::kOpenBoundary;
    }
    // Track starts are pinned down to a read block: where the tracks need
    // not hold whole ones, each head's length is known to a block only.
    const bool toTheBlock =
        zoneHeads.size() > 1 && BlockSectors() > 1 && r_.readBytes <= r_.blockBytes;
    zone.doubt = heads == HeadsEvidence::kUnknown ? ZoneDoubt::kPerHeadTracks
                 : toTheBlock                     ? ZoneDoubt::kHeadsToTheBlock
                 : edgeDoubt != ZoneDoubt::kNone ? edgeDoubt
                 : z == 0 && !firstOrdered        ? ZoneDoubt::kHeadOrder
                 : measured == 0               ? ZoneDoubt::kUnmeasured
                 : zone.places < 2             ? ZoneDoubt::kOnePlace
                                               : ZoneDoubt::kNone;
    zone.certainty = zone.doubt == ZoneDoubt::kNone       ? ZoneCertainty::kHigh
                     : zone.doubt == ZoneDoubt::kOnePlace ? ZoneCertainty::kMedium
                                                          : ZoneCertainty::kLow;
    r_.zones.push_back(zone);
    zoneStarts_.push_back(trackStart);
  }
}

std::int64_t Profiler::TrackStartNear(std::int64_t offset, int* spt) const {
  const std::int64_t block = offset / r_.blockBytes;
  for (std::size_t z = 0; z < r_.zones.size(); ++z) {
    const ProfileZone& zone = r_.zones[z];
    if (block < zone.firstBlock || block > zone.lastBlock || zoneStarts_[z] < 0) {
      continue;
    }
    const std::int64_t sector = offset / kSectorBytes;
    const std::int64_t length = zone.sectorsPerTrack;
    std::int64_t start = zoneStarts_[z] + (sector - zoneStarts_[z]) / length * length;
    if (start < zoneStarts_[z] && sector < zoneStarts_[z]) start -= length;
    if (start < zone.firstBlock * LogicalSectors()) start += length;
    *spt = zone.sectorsPerTrack;
    return start * kSectorBytes;
  }
  return -1;
}

const ProfileZone& Profiler::ZoneAt(std::int64_t offset) const {
  const std::int64_t block = offset / r_.blockBytes;
  for (const ProfileZone& z : r_.zones) {
    if (block >= z.firstBlock && block <= z.lastBlock) return z;
  }
  return r_.zones.back();
}

int Profiler::TrackAt(std::int64_t offset) const {
  const std::int64_t block = offset / r_.blockBytes;
  for (const ProfileZone& z : r_.zones) {
    if (block >= z.firstBlock && block <= z.lastBlock) return z.sectorsPerTrack;
  }
  return r_.zones.empty() ? 0 : r_.zones.back().sectorsPerTrack;
}

double Profiler::MeanTrack() const {
  double tracks = 0;
  for (const ProfileZone& z : r_.zones) {
    tracks += static_cast<double>(z.lastBlock - z.firstBlock + 1) * LogicalSectors() /
              z.sectorsPerTrack;
  }
  const double sectors = static_cast<double>(r_.toByte - r_.fromByte) / kSectorBytes;
  return tracks > 0 ? sectors / tracks : 1;
}

bool Profiler::TracksOfWholeBlocks() const {
  return std::all_of(r_.zones.begin(), r_.zones.end(), [&](const ProfileZone& z) {
    return z.sectorsPerTrack % BlockSectors() == 0;
  });
}

bool Profiler::SeekTo(std::int64_t y, int spt, std::int64_t d, int resolution,
                      SeekPoint* s) {
  const std::uint32_t bytes = device_.blockBytes();
  // Reads go by whole blocks, which a track start may lie inside.
  const TrackBlocks on =
      BlocksOnTrack(y / kSectorBytes, spt, BlockSectors(), TracksOfWholeBlocks());
  const std::int64_t first = on.firstSector * kSectorBytes;
  const std::int64_t x = first + d;
  const int units = static_cast<int>(on.count);
  // Reads at lower addresses than the heads': no read-ahead serves them.
  const CaughtRead c = FindCaughtRead(
      Outvoted(
          [&](int u) {
            return Spent(1) ? -1.0
                            : After(x, first + static_cast<std::int64_t>(u) * bytes, bytes);
          },
          kSeekReads),
      units, periodMs_, std::max(1, units / resolution));
  if (!c.ok) return false;
  s->fromOffset = x;
  s->toOffset = first + static_cast<std::int64_t>(c.unit) * bytes;
  // The caught read once more: a host that stalled it would leave the seek
  // that much longer.
  const double again = Spent(1) ? -1.0 : After(x, s->toOffset, bytes);
  const double stall = std::max(kStalledSeekMs, kStalledShare * r_.overheadMs);
  s->seekMs = c.ms - (c.readMs - UnstalledMs(c.readMs, again, stall)) -
              periodMs_ * BlockSectors() / spt - std::max(0.0, r_.overheadMs);
  // No seek of a track or more is that short: a read-ahead segment kept
  // from an earlier read held the block.
  return s->seekMs >= kLeastSeekMs;
}

// Written cylinder by cylinder, a farther block never lies on a nearer
// cylinder: the seek grows with the distance. Written surface by surface
// across bands of cylinders, a block past the end of its surface comes back
// on the next one, towards the origin: the seek falls as the distance grows
// on, within two or three surfaces from any origin.
TrackLayout Profiler::Layout() {
  // A turnaround that varies, taken out of every seek, hides the drops.
  if (seeksInDoubt_) return TrackLayout::kUnknown;
  int origins = 0;
  for (int o = 0; o < kLayoutOrigins; ++o) {
    const std::int64_t range = r_.toByte - r_.fromByte;
    const std::int64_t near = r_.fromByte + static_cast<std::int64_t>(
        (o + 0.5) / kLayoutOrigins * kLayoutShare * static_cast<double>(range));
    // Track starts of a zone that may be wrong put the waits anywhere.
    int spt = 0;
    const std::int64_t y = TrackStartNear(near, &spt);
    if (y < 0 || ZoneAt(y).certainty == ZoneCertainty::kLow) continue;
    const double track = static_cast<double>(spt) * kSectorBytes;
    double previous = -1;
    std::int64_t previousD = 0;
    double tracks = kLayoutNearest;
    for (; tracks <= kLayoutFarthest; tracks *= kLayoutRatio) {
      const std::int64_t d = device_.Align(static_cast<std::int64_t>(tracks * track));
      SeekPoint s;
      if (Spent(kSeeksBudget) || y + d >= r_.toByte ||
          !SeekTo(y, spt, d, kLayoutResolution, &s)) {
        return TrackLayout::kUnknown;
      }
      const auto drops = [&] {
        const double margin = std::max(kLeastSeekDropMs, kLeastSeekDropShare * previous);
        return previous >= 0 && s.seekMs < previous - margin;
      };
      // A stall lengthens a seek, never shortens one: where the host stalls,
      // the longer seek before a drop is timed again.
      if (drops() && stalls_) {
        SeekPoint again;
        if (Spent(kSeeksBudget) || !SeekTo(y, spt, previousD, kLayoutResolution, &again)) {
          return TrackLayout::kUnknown;
        }
        previous = std::min(previous, again.seekMs);
      }
      if (drops()) return TrackLayout::kSerpentine;
      previous = s.seekMs;
      previousD = d;
    }
    ++origins;
  }
  return origins >= kLeastLayoutOrigins ? TrackLayout::kCylinders : TrackLayout::kUnknown;
}

void Profiler::Seeks() {
  // Distances in tracks of the mean length over the range, one scale for
  // the whole stroke.
  const double meanTrack = MeanTrack();
  const std::uint32_t bytes = device_.blockBytes();
  const std::int64_t blockSectors = BlockSectors();
  if (periodMs_ > 0 && !r_.zones.empty()) {
    AppendLogNotify(context_, "\r\nシーク時間--->\r\n");
    // The time the drive needs before it can read: the nearest block on the
    // same track that a read right after another still catches.
    const int outer = TrackAt(r_.fromByte);
    const double blockMs = periodMs_ * blockSectors / outer;
    const std::int64_t lead = r_.fromByte;
    const int most = static_cast<int>(outer / blockSectors / 2);
    const UnitTime afterLead = CaughtOrWaited([&](int u) {
      return After(lead, lead + static_cast<std::int64_t>(u) * bytes, bytes);
    });
    int caught = FirstCaughtUnit(afterLead, most, periodMs_);
    // The block right after the lead caught where a read-ahead answered
    // pairs of reads before: it held that block too, and the time before a
    // read from the platter, which each seek holds, is not known.
    const bool cacheCaught = caught == 1 && cacheAnswers_;
    if (cacheCaught) caught = 0;
    if (caught >= 1 && caught <= most) {
      // Found once, the time is known to a block: every seek is off by as
      // much. The jitter of reads found again spreads it over the blocks.
      const double mean = MeanFirstCaughtUnit(
          CaughtOrWaited([&](int u) {
            return After(lead, lead + static_cast<std::int64_t>(u) * bytes, bytes);
          }),
          caught, most, periodMs_, kOverheadRepeats);
      r_.overheadMs = std::max(0.0, ((mean >= 1 ? mean : caught) - 1.5) * blockMs);
    }
    // A host late for fine strides may vary by more than a seek's precision:
    // timed a few times more, its turnaround says whether seeks can be sure.
    if (turnWaiting_) {
      std::vector<int> tries{caught};
      for (int k = 1; k < kTurnaroundTries; ++k) {
        tries.push_back(FirstCaughtUnit(afterLead, most, periodMs_));
      }
      seeksInDoubt_ = TurnaroundVaries(tries, most, blockMs);
    }
    const std::int64_t range = r_.toByte - r_.fromByte;
    const double fewest = static_cast<double>(outer) * kSectorBytes;
    const double farthest = static_cast<double>(range) - 2.0 * fewest;
    if (farthest > fewest) r_.cuts.seekDistancesPlanned = kSeekDistances;
    for (int k = 0; k < kSeekDistances && farthest > fewest && !Spent(kSeeksBudget);
         ++k) {
      r_.cuts.seekDistances = k + 1;
      const double distance =
          fewest * std::pow(farthest / fewest, k / (kSeekDistances - 1.0));
      for (int rep = 0; rep < kSeekRepeats; ++rep) {
        const std::int64_t d = device_.Align(static_cast<std::int64_t>(distance));
        const std::int64_t near = r_.fromByte + static_cast<std::int64_t>(
            (rep + 0.5) / kSeekRepeats * static_cast<double>(range - d - 2 * fewest));
        // The reads start at a track's first sector, so that one track's
        // worth of them lies on one track and the wait falls once to nothing.
        int spt = 0;
        const std::int64_t y = TrackStartNear(near, &spt);
        if (y < 0) continue;
        SeekPoint s;
        if (!SeekTo(y, spt, d, kWaitResolution, &s)) continue;
        s.distanceTracks = static_cast<double>(d) / kSectorBytes / meanTrack;
        s.sure = ZoneAt(y).certainty != ZoneCertainty::kLow && !cacheCaught &&
                 !seeksInDoubt_;
        r_.seeks.push_back(s);
        AppendLogNotify(context_, "%12.1f トラック  %7.3f ms%s\r\n",
                        s.distanceTracks, s.seekMs, s.sure ? "" : " (不確か)");
      }
      Report(kBoundariesDone + 0.15 * (k + 1) / kSeekDistances);
    }
  }
  if (!r_.seeks.empty()) {
    r_.layout = Layout();
  }
  SeedRandom(kRandomSeed);
  const std::uint64_t blocks =
      static_cast<std::uint64_t>((r_.toByte - r_.fromByte) / bytes);
  if (blocks > 0) r_.cuts.randomReadsPlanned = kRandomReads;
  for (int i = 0; i < kRandomReads && blocks > 0 && Affords(2 * slowestMs_); ++i) {
    const std::int64_t x = r_.fromByte + static_cast<std::int64_t>(RandomBelow(blocks)) * bytes;
    const std::int64_t y = r_.fromByte + static_cast<std::int64_t>(RandomBelow(blocks)) * bytes;
    const double ms = After(x, y, bytes);
    if (ms < 0) continue;
    r_.accesses.push_back(
        {static_cast<double>(std::llabs(x - y)) / kSectorBytes / meanTrack, x, y, ms});
  }
}

void Profiler::WriteTable() {
  AppendLog(context_,
            "====== 表面の様子 ======\r\n"
            "区画  先頭ブロック      末尾ブロック      セクタ/周  媒体速度     確かさ\r\n");
  int n = 0;
  for (const ProfileZone& z : r_.zones) {
    // Heads of their own lengths: each head's, head by head.
    const std::string length = z.headSectorsPerTrack.empty()
                                   ? std::to_string(z.sectorsPerTrack)
                                   : HeadLengthsText(z.headSectorsPerTrack);
    AppendLog(context_, "%4d  %16lld  %16lld  %9s  %7.1f MB/s  %s%s%s%s\r\n", ++n,
              static_cast<long long>(z.firstBlock),
              static_cast<long long>(z.lastBlock), length.c_str(),
              z.mediaMBps, TextOf(z.certainty).log,
              z.doubt == ZoneDoubt::kNone ? "" : " (", TextOf(z.doubt).log,
              z.doubt == ZoneDoubt::kNone ? "" : ")");
  }
  if (r_.zones.empty()) AppendLog(context_, "区画は分からない\r\n");
  bool heads = !r_.headSectorsPerTrack.empty();
  for (const ProfileZone& z : r_.zones) heads = heads || !z.headSectorsPerTrack.empty();
  if (heads) {
    AppendLog(context_,
              "トラック長 ： ヘッドごとに違う (セクタ/周はヘッドの順、媒体速度はその平均から)\r\n");
  }
  if (r_.layout == TrackLayout::kSerpentine) {
    AppendLog(context_, "トラックの並び ： %s\r\n", TextOf(r_.layout).log);
  }
  if (r_.overheadMs >= 0) {
    AppendLog(context_, "読み出し前の時間 ： %.3f ms\r\n", r_.overheadMs);
  }
  if (ProfileWasCut(r_)) {
    const ProfileCuts& c = r_.cuts;
    AppendLog(context_,
              "予算で省いた分 ： 場所 %d/%d, 途中までの境目 %d, シーク距離 %d/%d, "
              "ランダム読み出し %d/%d, 打ち切った読み出し %d\r\n",
              static_cast<int>(r_.places.size()), c.placesPlanned, c.boundariesLeft,
              c.seekDistances, c.seekDistancesPlanned,
              static_cast<int>(r_.accesses.size()), c.randomReadsPlanned,
              c.readsStopped);
  }
  AppendLog(context_, "所要時間 ： %.1f 秒 (予算 %.0f 秒)\r\n"
                      "========================\r\n\r\n",
            r_.driveSeconds, r_.budgetSeconds);
}

void Profiler::Run() {
  start_ = device_.Seconds();
  Report(0);
  Places();
  Boundaries();
  Zones();
  Seeks();
  r_.driveSeconds = device_.Seconds() - start_;
  r_.done = true;
  AppendLog(context_,
            "終了\r\n"
            "-↑-途中経過-----------------------------------------------------------------------\r\n\r\n\r\n");
  context_.m_inReport = true;
  WriteTable();
  context_.m_inReport = false;
  Report(1);
}

}  // namespace

std::string ProfileProgressText(const ProfileProgress& p) {
  char text[96];
  std::snprintf(text, sizeof text, "進捗 %3d%%  経過 %.0f 秒  残り約 %.0f 秒",
                static_cast<int>(std::floor(p.share * 100)), p.elapsedSeconds,
                p.leftSeconds);
  return text;
}

bool ProfileWasCut(const ProfileRecord& r) {
  const ProfileCuts& c = r.cuts;
  return static_cast<int>(r.places.size()) < c.placesPlanned || c.boundariesLeft > 0 ||
         c.seekDistances < c.seekDistancesPlanned ||
         static_cast<int>(r.accesses.size()) < c.randomReadsPlanned ||
         c.readsStopped > 0;
}

EnumText TextOf(ZoneCertainty certainty) {
  switch (certainty) {
    case ZoneCertainty::kHigh: return {"high", "確実"};
    case ZoneCertainty::kMedium: return {"medium", "ほぼ確実"};
    case ZoneCertainty::kLow: return {"low", "不確か"};
  }
  return {"", ""};
}

EnumText TextOf(ZoneDoubt doubt) {
  switch (doubt) {
    case ZoneDoubt::kNone: return {nullptr, ""};
    case ZoneDoubt::kOnePlace: return {"onePlace", "測った場所が 1 つ"};
    case ZoneDoubt::kLooseBoundary: return {"looseBoundary", "境目の当てはまりが悪い"};
    case ZoneDoubt::kTrackOfBoundary:
      return {"trackOfBoundary", "境目のトラックが決まらない"};
    case ZoneDoubt::kOpenBoundary: return {"openBoundary", "境目が決まらない"};
    case ZoneDoubt::kUnmeasured: return {"unmeasured", "区画内を測っていない"};
    case ZoneDoubt::kPerHeadTracks:
      return {"perHeadTracks", "ヘッドごとにトラック長が違う"};
    case ZoneDoubt::kHeadsToTheBlock:
      return {"headsToTheBlock", "ヘッドごとの長さはブロック単位まで"};
    case ZoneDoubt::kHeadOrder:
      return {"headOrder", "ヘッドの順が決まらない"};
  }
  return {nullptr, ""};
}

EnumText TextOf(TrackLayout layout) {
  switch (layout) {
    case TrackLayout::kUnknown: return {nullptr, "分からない"};
    case TrackLayout::kCylinders: return {"cylinders", "シリンダごと"};
    case TrackLayout::kSerpentine:
      return {"serpentine", "蛇行 (帯ごとに面を往復する。シーク距離はブロック順のトラック数)"};
  }
  return {nullptr, ""};
}

std::string CheckProfileRange(const ProfileOptions& options,
                              std::int64_t diskBytes) {
  const std::int64_t to = options.toByte < 0 ? diskBytes : options.toByte;
  if (options.fromByte < 0 || to > diskBytes) {
    return "--range reaches beyond the disk's " + std::to_string(diskBytes) +
           " bytes";
  }
  if (options.fromByte >= to) return "--range must run from a lower to a higher place";
  return {};
}

void RunSurfaceProfile(EstimationContext& context, const ProfileOptions& options,
                       ProfileRecord* record) {
  ProfileRecord local;
  ProfileRecord& r = record != nullptr ? *record : local;
  r.drive = context.m_selectedDrive;
  if (r.drive >= 0 && r.drive < context.m_driveCount) {
    r.description = context.m_driveNames[r.drive];
  }
  r.budgetSeconds = options.budgetSeconds;
  AppendLogNotify(context,
                  "-↓-途中経過(表面)----------------------------------------------------------------\r\n"
                  "対象 ： PHYSICALDRIVE%d (%s)\r\n\r\n",
                  r.drive, r.description.c_str());
  const std::int64_t diskBytes =
      static_cast<std::int64_t>(GetDriveSectorCount(r.drive)) * kSectorBytes;
  {
    Profiler profiler(context, options, r);
    const DriveBlocks blocks = GetDriveBlocks(r.drive);
    r.blockBytes = std::max<std::uint32_t>(blocks.logicalBytes, kSectorBytes);
    r.readBytes = ProfileBlockBytes(r.drive);
    r.fromByte = options.fromByte / r.readBytes * r.readBytes;
    r.toByte = (options.toByte < 0 ? diskBytes : options.toByte) / r.readBytes *
               r.readBytes;
    if (profiler.ok() && diskBytes > 0 && CheckProfileRange(options, diskBytes).empty() &&
        r.toByte > r.fromByte) {
      profiler.Run();
    }
  }
  if (!r.done) {
    AppendLog(context,
              "読めない\r\n"
              "-↑-途中経過-----------------------------------------------------------------------\r\n\r\n\r\n");
  }
  if (context.m_notifyWindow != nullptr) {
    context.m_notifyWindow->Post(WM_LOG_UPDATE, 0, kLogRunEnded);
  }
}

}  // namespace qv
