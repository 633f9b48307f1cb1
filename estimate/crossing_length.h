// The track length a probe's crossings fit, from their windows alone: where
// a probe holds too few reads a track for a rhythm, the length within a
// range that puts the most windows on one grid of track starts.
#pragma once

#include <cstdint>
#include <vector>

#include "estimate/zone_boundary.h"

namespace qv {

// The middle of the longest run of lengths in [low, high] that the most
// windows fit (WindowsFitting); 0 when the range is empty or no two do.
int BestFittingLength(const std::vector<TrackWindow>& windows, int low, int high);

// The length of a zone between zones of `a` and `b` sectors a track that a
// probe's windows fit, nearly all of them, or nearly as many as the probe
// over `probedSectors` crossed tracks of that length where a noisy host adds
// windows of its own; 0 where they fit no one length (a probe across a
// boundary) or one of the two as well (wide windows over too few tracks fit
// the lengths next to the true one).
int LengthBetween(const std::vector<TrackWindow>& windows, int a, int b,
                  std::int64_t probedSectors);

}  // namespace qv
