#include "estimate/track_grid.h"

#include <algorithm>

namespace qv {

namespace {

std::int64_t Residue(std::int64_t x, std::int64_t m) {
  const std::int64_t r = x % m;
  return r < 0 ? r + m : r;
}

}  // namespace

bool TrackGrid::Holds(std::int64_t sector) const {
  if (!known()) return false;
  const std::int64_t r = Residue(sector - origin, length);
  return r < tolerance || length - r < tolerance;
}

int WindowsOnGrid(const std::vector<TrackWindow>& windows, const TrackGrid& grid) {
  if (!grid.known()) return 0;
  int on = 0;
  for (const TrackWindow& w : windows) {
    // The first grid start past the window's low end, the tolerance widening
    // the window on both sides.
    const std::int64_t low = w.low - (grid.tolerance - 1);
    const std::int64_t next = low + 1 + Residue(grid.origin - (low + 1), grid.length);
    on += next <= w.high + (grid.tolerance - 1);
  }
  return on;
}

std::int64_t BoundaryOnGrids(const TrackGrid& outer, const TrackGrid& inner,
                             std::int64_t from, std::int64_t to) {
  if (!outer.known() || !inner.known() || to < from) return -1;
  std::int64_t first = -1;
  std::int64_t last = -1;
  // Only the outer grid's starts need a look.
  const std::int64_t low = from - (outer.tolerance - 1);
  std::int64_t c = low + Residue(outer.origin - low, outer.length);
  // Each start's place on the inner grid, carried from start to start: only
  // a start that near an inner one has sectors on both grids around it.
  std::int64_t r = Residue(c - inner.origin, inner.length);
  const std::int64_t advance = Residue(outer.length, inner.length);
  const std::int64_t near = outer.tolerance + inner.tolerance - 1;
  for (; c <= to + (outer.tolerance - 1); c += outer.length) {
    if (std::min(r, inner.length - r) < near) {
      for (std::int64_t s = std::max(from, c - (outer.tolerance - 1));
           s <= std::min(to, c + (outer.tolerance - 1)); ++s) {
        if (!outer.Holds(s) || !inner.Holds(s)) continue;
        if (first < 0) first = s;
        last = s;
      }
    }
    r += advance;
    if (r >= inner.length) r -= inner.length;
  }
  // The sectors within the starts' doubt are one boundary: their middle.
  if (first < 0 || last - first >= 2 * std::max(outer.tolerance, inner.tolerance)) {
    return -1;
  }
  return first + (last - first) / 2;
}

std::int64_t TracksOnBothGrids(std::int64_t a, std::int64_t b, std::int64_t width,
                               std::int64_t tolerance) {
  const std::int64_t apart = a > b ? a - b : b - a;
  // The grids drift apart by the lengths' difference a track.
  if (apart == 0) return 0;
  return (width + 2 * tolerance) / apart + 1;
}

void SettleOnGrids(const std::vector<TrackWindow>& windows, const TrackGrid& outer,
                   const TrackGrid& inner, BoundaryFit* fit) {
  if (!outer.known() || !inner.known() || fit->sector < 0) return;
  const std::int64_t c =
      BoundaryOnGrids(outer, inner, fit->firstCandidate, fit->lastCandidate);
  if (c >= 0 &&
      FitBoundary(windows, outer.length, inner.length, c, c).fitting >= fit->fitting) {
    fit->sector = c;
    fit->ambiguous = false;
    return;
  }
  // Windows that fit both lengths alike fit a boundary anywhere: one off the
  // grids is in doubt however well they fit it.
  if (!outer.Holds(fit->sector) || !inner.Holds(fit->sector)) fit->ambiguous = true;
}

bool GridsAgree(const std::vector<TrackWindow>& windows, const TrackGrid& outer,
                const TrackGrid& inner, std::int64_t c, double leastShare) {
  if (!outer.known() || !inner.known() || windows.empty()) return false;
  std::vector<TrackWindow> before;
  std::vector<TrackWindow> after;
  for (const TrackWindow& w : windows) (w.high < c ? before : after).push_back(w);
  // Tracks on both sides, or nothing is checked.
  if (before.empty() || after.empty()) return false;
  const double least = leastShare * static_cast<double>(windows.size());
  // Where the grids meet away from the boundary, one zone's starts lie on
  // both grids on both sides; at the boundary the other grid holds only
  // those near it.
  return WindowsOnGrid(before, outer) + WindowsOnGrid(after, inner) >= least &&
         4 * WindowsOnGrid(before, inner) < 3 * static_cast<int>(before.size()) &&
         4 * WindowsOnGrid(after, outer) < 3 * static_cast<int>(after.size()) &&
         FitBoundary(windows, outer.length, inner.length, c, c).fitting >= least;
}

bool LengthBetweenFitsAsWell(const std::vector<TrackWindow>& windows, const TrackGrid& outer,
                             const TrackGrid& inner, std::int64_t c) {
  std::vector<TrackWindow> before;
  std::vector<TrackWindow> after;
  for (const TrackWindow& w : windows) (w.high < c ? before : after).push_back(w);
  const std::int64_t shorter = std::min(outer.length, inner.length);
  const std::int64_t longer = std::max(outer.length, inner.length);
  // Only lengths within two sectors of both: the windows fit those alike,
  // and farther ones their lengths tell apart.
  for (std::int64_t length = std::max(shorter + 1, longer - 2);
       length < std::min(longer, shorter + 3); ++length) {
    TrackGrid between = inner;
    between.origin = c;
    between.length = length;
    if ((!before.empty() && WindowsOnGrid(before, between) >= WindowsOnGrid(before, outer)) ||
        (!after.empty() && WindowsOnGrid(after, between) >= WindowsOnGrid(after, inner))) {
      return true;
    }
  }
  return false;
}

}  // namespace qv
