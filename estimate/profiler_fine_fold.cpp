// The layout's seeks from one origin timed again to a block, where they
// rise too little at short distances for their drops to tell a fold.
#include "estimate/profiler.h"

namespace qv::profiling {

FoldScan Profiler::FineFold(std::int64_t y, int spt) {
  const double track = static_cast<double>(spt) * kSectorBytes;
  const auto seek = [&](double tracks, SeekPoint* s) {
    const std::int64_t d = device_.Align(static_cast<std::int64_t>(tracks * track));
    // A seek whose reads did not settle carries its own time as its spread.
    return !Spent(kSeeksBudget) && y + d < r_.toByte &&
           SettledSeekTo(y, spt, d, kFineFoldResolution, s, kSeekSettleReads) &&
           s->spreadMs < s->seekMs;
  };
  SeekPoint next;
  if (!seek(1, &next)) return FoldScan::kBlind;
  FoldScanLimits limits;
  limits.leastDropMs = kLeastFineDropMs;
  limits.sigmas = kSureSeekSigmas;
  limits.folds = kLayoutFoldDrops;
  limits.coarseDropMs = kLeastSeekDropMs;
  limits.coarseDropShare = kLeastSeekDropShare;
  limits.distancesPast = kFineFoldWidth;
  limits.leapRatio = kFineFoldLeap;
  FineFoldScan scan(next.seekMs, next.spreadMs, limits);
  for (double tracks = kLayoutNearest; tracks <= kLayoutFarthest; tracks *= kFineFoldRatio) {
    SeekPoint s;
    if (!seek(tracks, &s)) return FoldScan::kBlind;
    const FoldScan state = scan.Add(s.seekMs, s.spreadMs);
    if (state != FoldScan::kGoing) return state;
  }
  return FoldScan::kBlind;
}

}  // namespace qv::profiling
