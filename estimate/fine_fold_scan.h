// Seeks too flat at short distances for the layout's drops to tell a fold:
// timed again to a block and settled, they are known to a few microseconds,
// and a narrow band's fold falls by a few hundredths of a millisecond. The
// scan runs over the layout's distances until the seeks rise as far as the
// layout's own drops need, and a fold's width beyond. A fall is followed to
// its floor: by as much as the layout's own drops, it tells the bands.
#pragma once

#include <vector>

namespace qv {

struct FoldScanLimits {
  double leastDropMs = 0;  // a fall the fine seeks count
  double sigmas = 0;       // of both seeks' spreads, on top of it
  double folds = 0;        // least drops the nearest seek must rise by
  // The layout's own least drop: where the seeks rise past the next track
  // by `folds` of these, the layout's seeks see the folds farther on.
  double coarseDropMs = 0;
  double coarseDropShare = 0;
  int distancesPast = 0;  // distances timed past there, a fold's width
  // How much more a seek may rise than the one before it did.
  double leapRatio = 0;
};

enum class FoldScan {
  kGoing,  // time the next distance
  kFell,   // a seek fell, a fold, or leapt past a band's edge
  // The seeks fell, distance after distance, by as much as the layout's own
  // drops count: written surface by surface.
  kDropped,
  kFlat,   // never fell, where a fold would have shown
  kBlind,  // the nearest seek rises too little for a fold to show
};

class FineFoldScan {
 public:
  // `nextMs`: the step to the next track, a fold's floor. `flatNear`: every
  // track up to the nearest distance was timed and none rose past a fall
  // that counts, so that no fold there was missed.
  FineFoldScan(double nextMs, double nextSpreadMs, const FoldScanLimits& limits,
               bool flatNear = false);
  // The seek to the next distance, the distances growing by a ratio.
  FoldScan Add(double ms, double spreadMs);

 private:
  double Margin(double a, double b) const;
  // The fall so far as a state: on while the seeks keep falling.
  FoldScan Falling() const;

  double nextMs_;
  double nextSpreadMs_;
  FoldScanLimits limits_;
  double longestMs_ = -1;
  double longestSpreadMs_ = 0;
  bool flatNear_;
  int left_ = -1;
  double lastMs_ = -1;
  double lastSpreadMs_ = 0;
  double mostRiseMs_;
  bool falling_ = false;
  double lowestMs_ = 0;
  double lowestSpreadMs_ = 0;
};

// Whether seeks `ms` with their spreads lie within a fall that counts of
// each other: `leastDropMs` and `sigmas` of the spreads of the two apart.
bool WithinAFall(const std::vector<double>& ms, const std::vector<double>& spreadsMs,
                 double leastDropMs, double sigmas);

}  // namespace qv
