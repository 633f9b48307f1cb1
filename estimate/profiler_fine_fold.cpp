// The layout's seeks from one origin timed again to a block, where they
// rise too little at short distances for their drops to tell a fold.
#include "estimate/profiler.h"

namespace qv::profiling {

FoldScan Profiler::FineFold(std::int64_t y, int spt) {
  const double track = static_cast<double>(spt) * kSectorBytes;
  const auto seek = [&](double tracks, SeekPoint* s, int settle = kSeekSettleReads) {
    const std::int64_t d = device_.Align(static_cast<std::int64_t>(tracks * track));
    // A seek whose reads did not settle carries its own time as its spread.
    return !Spent(kSeeksBudget) && y + d < r_.toByte &&
           SettledSeekTo(y, spt, d, kFineFoldResolution, s, settle) &&
           s->spreadMs < s->seekMs;
  };
  // The two seeks every other is weighed against, settled with more reads.
  SeekPoint next;
  if (!seek(1, &next, kFineFoldBaseReads)) return FoldScan::kBlind;
  FoldScanLimits limits;
  limits.leastDropMs = kLeastFineDropMs;
  limits.sigmas = kSureSeekSigmas;
  limits.folds = kLayoutFoldDrops;
  limits.coarseDropMs = kLeastSeekDropMs;
  limits.coarseDropShare = kLeastSeekDropShare;
  limits.distancesPast = kFineFoldWidth;
  limits.leapRatio = kFineFoldLeap;
  SeekPoint nearest;
  if (!seek(kLayoutNearest, &nearest, kFineFoldBaseReads)) return FoldScan::kBlind;
  FineFoldScan scan(next.seekMs, next.spreadMs, limits);
  FoldScan state = scan.Add(nearest.seekMs, nearest.spreadMs);
  // Many heads: the nearest distance leaves the cylinder by one at most.
  // Every track up to it, none rising past a fall that counts, leaves no
  // room for a fold there, whatever the band.
  if (state == FoldScan::kBlind) {
    std::vector<double> ms = {next.seekMs, nearest.seekMs};
    std::vector<double> spreads = {next.spreadMs, nearest.spreadMs};
    for (int t = 2; t < kLayoutNearest; ++t) {
      SeekPoint s;
      if (!seek(t, &s)) return FoldScan::kBlind;
      ms.push_back(s.seekMs);
      spreads.push_back(s.spreadMs);
      if (!WithinAFall(ms, spreads, kLeastFineDropMs, kSureSeekSigmas)) {
        return FoldScan::kBlind;
      }
    }
    scan = FineFoldScan(next.seekMs, next.spreadMs, limits, true);
    state = scan.Add(nearest.seekMs, nearest.spreadMs);
  }
  for (double tracks = kLayoutNearest * kFineFoldRatio;
       state == FoldScan::kGoing && tracks <= kLayoutFarthest; tracks *= kFineFoldRatio) {
    SeekPoint s;
    if (!seek(tracks, &s)) return FoldScan::kBlind;
    state = scan.Add(s.seekMs, s.spreadMs);
  }
  return state == FoldScan::kGoing ? FoldScan::kBlind : state;
}

}  // namespace qv::profiling
