// The track starts of a zone as a grid: one start pinned down to the block
// and the zone's length to the sector place every other start of the zone.
// Where the windows of a short probe fit two neighbouring lengths alike, the
// grids still tell the zones apart: a probe's starts lie on its own zone's
// grid, and the other zone's grid, carried over thousands of tracks, lies
// anywhere against them. A boundary lies on both grids at once.
#pragma once

#include <cstdint>
#include <vector>

#include "estimate/zone_boundary.h"

namespace qv {

struct TrackGrid {
  std::int64_t origin = -1;  // a track start, known to `tolerance` sectors below
  std::int64_t length = 0;
  std::int64_t tolerance = 1;
  bool known() const { return origin >= 0 && length > 0; }
  bool Holds(std::int64_t sector) const;
};

// How many windows hold a start of the grid.
int WindowsOnGrid(const std::vector<TrackWindow>& windows, const TrackGrid& grid);

// The one boundary in [from, to] that lies on both grids, or -1 when there
// is none or several.
std::int64_t BoundaryOnGrids(const TrackGrid& outer, const TrackGrid& inner,
                             std::int64_t from, std::int64_t to);

// The tracks either side of a meeting of grids of `a` and `b` sectors over
// which windows `width` wide lie on both grids, each start known to
// `tolerance`: a probe there fits both zones alike, whichever it lies in.
std::int64_t TracksOnBothGrids(std::int64_t a, std::int64_t b, std::int64_t width,
                               std::int64_t tolerance);

// A fit settled on the one candidate that lies on both grids and that as
// many windows fit as the best; without one, a fit off the grids is
// ambiguous. Unknown grids leave the fit as it is.
void SettleOnGrids(const std::vector<TrackWindow>& windows, const TrackGrid& outer,
                   const TrackGrid& inner, BoundaryFit* fit);

// Whether a probe's windows agree with a boundary at `c` that both grids
// place: the windows before it on the outer grid, those after it on the
// inner one, and their lengths fitting it, each for `leastShare` of them,
// while fewer than three in four on either side lie on the other side's
// grid.
bool GridsAgree(const std::vector<TrackWindow>& windows, const TrackGrid& outer,
                const TrackGrid& inner, std::int64_t c, double leastShare);

// Whether a length between the grids' own, within two sectors of both, on a
// grid through `c` holds as many of the windows on one side as that side's
// grid: a zone of such a length may lie next to the boundary, unseen.
bool LengthBetweenFitsAsWell(const std::vector<TrackWindow>& windows, const TrackGrid& outer,
                             const TrackGrid& inner, std::int64_t c);

}  // namespace qv
