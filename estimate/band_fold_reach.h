// Written surface by surface across bands of cylinders, the tracks after a
// surface's end come back towards the origin: the seeks fall where the
// band folds, by about as much as the seek over part of a band exceeds the
// step to the next track. Where the seek curve rises by less than that
// between the next track and the layout's nearest distance, a fold within
// bands of a few tens of cylinders falls by less than a drop that counts,
// and seeks that never fall rule out no such band.
#pragma once

namespace qv {

// Whether a seek of `nearestMs` (spread `nearestSpreadMs`) over the
// layout's nearest distance exceeds the step of `nextMs` (spread
// `nextSpreadMs`) to the next track by enough that a fold as narrow would
// fall by `leastDropMs` or `leastDropShare` of the seek at its spreads'
// `sigmas`: `folds` such drops, since the distances growing by a ratio
// catch only part of the fall.
bool FoldWouldShow(double nextMs, double nextSpreadMs, double nearestMs,
                   double nearestSpreadMs, double leastDropMs, double leastDropShare,
                   double sigmas, double folds);

}  // namespace qv
