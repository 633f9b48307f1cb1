// Behind a host too slow for any stride that still shows a rhythm, every
// read of a place waits a turn. The boundaries between places of known
// lengths need only the crossings, which a coarser stride that the host
// follows still shows: a turn a track there rather than a turn a read.
#include "estimate/profiler.h"

#include "estimate/crossing_length.h"

namespace qv::profiling {

// The length a classifying probe gave is this near the place's.
constexpr double kGuessShare = 0.05;

void Profiler::LearnCrossingPace(std::int64_t offset, const ProbePeriod& p, int from) {
  const std::uint32_t bytes = device_.blockBytes();
  const int unitSectors = static_cast<int>(BlockSectors());
  const int most = MostCrossingUnits(p.sectorsPerTrack, unitSectors) - from;
  if (most < 1) return;
  // As the first tries, a third of a track apart, past the units they tried.
  std::vector<int> caught;
  for (int k = 0; k < kPaceTries; ++k) {
    const std::int64_t lead = device_.Align(
        offset + static_cast<std::int64_t>(k) * p.sectorsPerTrack / kPaceTries * kSectorBytes);
    const int unit = FirstCaughtUnit(
        [&](int u) {
          return After(lead, lead + static_cast<std::int64_t>(from + u) * bytes, bytes);
        },
        most, p.periodMs);
    caught.push_back(unit == 0 ? 0 : from + unit);
  }
  crossingShare_ = CrossingShare(HostShare(caught, unitSectors, p.sectorsPerTrack));
}

void Profiler::FollowCrossings() {
  if (followedShare_ > 0 || crossingShare_ <= 0) return;
  followedShare_ = crossingShare_;
  waitedShare_ = 0;
}

ProfilePlace Profiler::CrossingPlace(std::int64_t offset, int guess) {
  Step charged(*this, "crossing place");
  ProfilePlace place;
  place.offset = offset;
  std::int64_t stride = 0;
  int reads = 0;
  Probe(offset, StepFor(guess, 0), kPlaceTracks, guess, &stride, &reads);
  if (reads <= kSkippedReads) return place;
  const std::vector<TrackWindow> windows = CrossingWindows(
      ms_.data(), reads, kSkippedReads, offset / kSectorBytes, stride);
  const int spt = BestFittingLength(windows, static_cast<int>(guess * (1 - kGuessShare)),
                                    static_cast<int>(guess * (1 + kGuessShare)));
  if (spt < 1) return place;
  // Every read within a track comes in time: it takes the stride's share
  // of a turn. The length tells a zone only once its starts are pinned down.
  ProbePeriod& period = place.period;
  period.misfit = PeriodMisfit::kNone;
  period.sectorsPerTrack = spt;
  period.modalMs = MedianRead(reads);
  period.turnsWaited = 0;
  place.exact = ExactTrack(offset, stride, reads, place);
  return place;
}

}  // namespace qv::profiling
