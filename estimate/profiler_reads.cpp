// The surface profile's reads: probes within the budget, each read after
// a positioning one, and the progress they make.
#include "estimate/profiler.h"

namespace qv::profiling {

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
  const std::int64_t stride = std::max<std::int64_t>(
      device_.blockBytes(),
      WholeBlocks(std::max(stepSectors, leastStride_) * kSectorBytes, device_.blockBytes()));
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
  // Each head's length is measured by reads of its own (HeadLengths).
  ProbePeriod period = AnalyseProbePeriod(ms_.data() + kSkippedReads,
                                         *reads - kSkippedReads,
                                         static_cast<int>(*strideSectors),
                                         HeadTracks::kMisfit);
  if (outvote && OutvoteStalls(offset, stride, *reads, until,
                               period.fits() ? period.sectorsPerTrack : spt)) {
    period = AnalyseProbePeriod(ms_.data() + kSkippedReads, *reads - kSkippedReads,
                                static_cast<int>(*strideSectors), HeadTracks::kMisfit);
  }
  return period;
}

bool Profiler::OutvoteStalls(std::int64_t offset, std::int64_t stride, int reads,
                             double untilSeconds, int spt) {
  Step charged(*this, "second runs");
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
      // Where many of its reads waited a turn, it lay on the longer tracks.
      return FollowedProbe(offset, *step, tracks, spt, std::max(a, b), strideSectors,
                           reads, step, outvote);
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
  Step charged(*this, "host pace");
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
  // None caught up to the most tried: a coarser stride may still be.
  if (followedShare_ <= 0 && host > 0 &&
      host * p.sectorsPerTrack > most * unitSectors) {
    LearnCrossingPace(offset, p, most);
  }
}

}  // namespace qv::profiling
