// A zone met between two places: its length to the sector and a track
// start, at the fine step that tells the two places' zones apart. Its
// narrow windows pin each start in few reads, the third one, where the
// first two put it, in two pairs; and no rate is read: the rate curve is
// the places'. Taken where the boundaries, at the pace found so
// far, would not reach the range's end within their share of the budget.
#include "estimate/profiler.h"

#include "estimate/boundaries_done.h"

namespace qv::profiling {

ProfilePlace Profiler::MeasureBetween(std::int64_t offset, int a, int b,
                                      const ProbePeriod& probed, std::int64_t probedTracks,
                                      std::int64_t probedStride, int probedReads) {
  Step charged(*this, "between");
  ProfilePlace place;
  place.offset = offset;
  // Starts known to the block pin the length to the sector over twice as
  // many tracks as a block holds sectors; a track more at either end for
  // the first and the last crossing.
  const std::int64_t tracks =
      std::max<std::int64_t>(kClassifyTracks, 2 * BlockSectors() + 3);
  std::int64_t stride = probedStride;
  int reads = probedReads;
  place.period = probed;
  // The probe that found the zone serves when it reached as far.
  if (probedTracks < tracks || !probed.fits() || probedReads <= kSkippedReads) {
    std::int64_t step = 0;
    place.period = BoundaryProbe(offset, a, b, tracks, &stride, &reads, &step);
  }
  if (place.period.fits() && reads > kSkippedReads) {
    place.exact = ExactTrack(offset, stride, reads, place, /*onGrid=*/true);
  }
  return place;
}

bool Profiler::FitNearForecast(std::int64_t forecast, std::int64_t lo, int a,
                               std::int64_t hi, int b) {
  const std::int64_t span = static_cast<std::int64_t>(kClassifyTracks) * std::max(a, b);
  const std::int64_t c = BoundaryOnGrids(
      GridOf(a, lo, true), GridOf(b, hi, false), std::max(lo / kSectorBytes, forecast - span),
      std::min(r_.toByte / kSectorBytes, hi / kSectorBytes + span));
  return c >= 0 && FitOnGrids(c, lo, a, hi, b);
}

bool Profiler::BoundariesBehind(std::int64_t offset) const {
  std::vector<PlacedLength> lengths;
  for (const ProfilePlace& p : r_.places) {
    if (p.period.fits()) lengths.push_back({p.offset, p.period.sectorsPerTrack});
  }
  const double done = BoundariesDone(lengths, r_.fromByte, r_.toByte, offset);
  if (done <= 0) return false;
  const double spent = device_.Seconds() - boundariesStart_;
  const double left =
      boundariesBudget_ * options_.budgetSeconds - (device_.Seconds() - start_);
  return spent / done * (1 - done) > left;
}

}  // namespace qv::profiling
