// Where one zone's tracks give way to the next zone's, from the track
// crossings of a strided probe across the boundary: every track start lies
// one track length of its own zone from the boundary's, so the boundary is
// the sector from which the crossings before it fit the outer zone's track
// length and those after it the inner zone's.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

// A track starts at a sector in (low, high].
struct TrackWindow {
  std::int64_t low = 0;
  std::int64_t high = 0;
};

// The reads of a strided probe (read i at sector first + i x step) that
// stand apart from the reads within a track, each as the window its track
// start lies in; the first `skip` reads, which carry the seek, are left out.
std::vector<TrackWindow> CrossingWindows(const double* ms, int count, int skip,
                                         std::int64_t first, std::int64_t step);

// How many windows one track start and tracks of `trackLength` sectors fit
// at once.
int WindowsFitting(const std::vector<TrackWindow>& windows,
                   std::int64_t trackLength);

struct BoundaryFit {
  std::int64_t sector = -1;  // the first sector of the inner zone; -1: none
  int fitting = 0;           // windows that the boundary fits
  int windows = 0;
  // Another boundary, a track or so away, fits as many windows: the probe's
  // windows were too wide to tell them apart.
  bool ambiguous = false;
  // The first and the last sector that the most windows fit.
  std::int64_t firstCandidate = -1;
  std::int64_t lastCandidate = -1;
};

// The boundary that the most windows fit, from every sector's count of them
// (scores[i] for sector from + i): the middle of the longest run of the
// best; ambiguous when another such run lies more than `apart` from it.
BoundaryFit BestBoundary(const std::vector<int>& scores, std::int64_t from,
                         std::int64_t apart);

// The boundary in [from, to] between tracks of `outer` and of `inner`
// sectors that the most windows fit: the middle of the longest run of such
// sectors; ambiguous when another such run lies apart from it.
BoundaryFit FitBoundary(const std::vector<TrackWindow>& windows,
                        std::int64_t outer, std::int64_t inner,
                        std::int64_t from, std::int64_t to);

}  // namespace qv
