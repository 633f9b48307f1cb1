#include "estimate/head_tracks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace qv {

namespace {

std::vector<int> Rotated(const std::vector<int>& lengths, std::size_t first) {
  std::vector<int> r(lengths.size());
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    r[i] = lengths[(first + i) % lengths.size()];
  }
  return r;
}

// Where the tracks of a cylinder start: offsets of its heads' first sectors
// from the cylinder's, and before a cylinder's end, from the end.
std::vector<std::int64_t> Starts(const std::vector<int>& lengths) {
  std::vector<std::int64_t> starts;
  std::int64_t at = 0;
  for (const int l : lengths) {
    starts.push_back(at);
    at += l;
  }
  return starts;
}

std::vector<std::int64_t> StartsBeforeEnd(const std::vector<int>& lengths) {
  std::vector<std::int64_t> back;
  std::int64_t at = 0;
  for (auto l = lengths.rbegin(); l != lengths.rend(); ++l) {
    at += *l;
    back.push_back(at);
  }
  return back;
}

// A window fits boundary c when it holds c, an outer track start before it
// or an inner one after it.
bool Fits(const TrackWindow& w, std::int64_t c, const std::vector<std::int64_t>& back,
          std::int64_t outer, const std::vector<std::int64_t>& ahead,
          std::int64_t inner) {
  if (w.low < c && c <= w.high) return true;
  if (w.high < c) {
    for (const std::int64_t b : back) {
      std::int64_t s = c - b;
      if (s > w.high) s -= (s - w.high + outer - 1) / outer * outer;
      if (s > w.low) return true;
    }
    return false;
  }
  for (const std::int64_t a : ahead) {
    std::int64_t s = c + a;
    if (s <= w.low) s += ((w.low - s) / inner + 1) * inner;
    if (s <= w.high) return true;
  }
  return false;
}

}  // namespace

std::int64_t CylinderLength(const std::vector<int>& lengths) {
  std::int64_t sum = 0;
  for (const int l : lengths) sum += l;
  return sum;
}

double MeanLength(const std::vector<int>& lengths) {
  return lengths.empty() ? 0
                         : static_cast<double>(CylinderLength(lengths)) /
                               static_cast<double>(lengths.size());
}

bool SameHeadLengths(const std::vector<int>& a, const std::vector<int>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t first = 0; first < a.size(); ++first) {
    if (Rotated(a, first) == b) return true;
  }
  return false;
}

std::string HeadLengthsText(const std::vector<int>& lengths) {
  std::string text;
  for (const int l : lengths) text += (text.empty() ? "" : "/") + std::to_string(l);
  return text;
}

std::vector<TrackWindow> SlowWindows(const double* ms, int count, int skip,
                                     std::int64_t first, std::int64_t step,
                                     double slowMs) {
  std::vector<TrackWindow> windows;
  for (int i = std::max(skip, 1); i < count; ++i) {
    if (ms[i] <= slowMs) continue;
    const std::int64_t at = first + i * step;
    windows.push_back({at - step, at});
  }
  return windows;
}

std::int64_t MedianSpacing(const std::vector<TrackWindow>& windows) {
  if (windows.size() < 3) return 0;
  std::vector<std::int64_t> spacing;
  for (std::size_t i = 1; i < windows.size(); ++i) {
    spacing.push_back(windows[i].high - windows[i - 1].high);
  }
  std::nth_element(spacing.begin(), spacing.begin() + spacing.size() / 2, spacing.end());
  return spacing[spacing.size() / 2];
}

int HeadWindowsFitting(const std::vector<TrackWindow>& windows,
                       const std::vector<int>& lengths) {
  const std::int64_t cylinder = CylinderLength(lengths);
  if (windows.empty() || lengths.empty() || cylinder < 1) return 0;
  const std::vector<std::int64_t> starts = Starts(lengths);
  const std::int64_t origin = windows.front().high;
  std::vector<std::int64_t> residuals;
  std::int64_t width = 0;
  for (const TrackWindow& w : windows) {
    // A window holds the start of one of the heads' tracks: each head's
    // guess, of which all but one lie a track or more away.
    for (const std::int64_t s : starts) {
      const std::int64_t x = w.high - s;
      const std::int64_t n = std::llround(static_cast<double>(x - origin) /
                                          static_cast<double>(cylinder));
      residuals.push_back(x - n * cylinder);
    }
    width = std::max(width, w.high - w.low);
  }
  return std::min(MostWithin(std::move(residuals), width),
                  static_cast<int>(windows.size()));
}

std::vector<int> InHeadOrder(const std::vector<int>& lengths, std::int64_t start,
                             std::int64_t cylinderStart) {
  const std::int64_t cylinder = CylinderLength(lengths);
  if (lengths.empty() || cylinder < 1) return {};
  const std::int64_t into = ((start - cylinderStart) % cylinder + cylinder) % cylinder;
  const std::size_t heads = lengths.size();
  // The track at `start` is some head's: the order in which the others then
  // lie puts that head's track start `into` the cylinder.
  for (std::size_t head = 0; head < heads; ++head) {
    const std::vector<int> ordered = Rotated(lengths, heads - head);
    const std::int64_t at = Starts(ordered)[head];
    const std::int64_t off = std::llabs(at - into);
    if (std::min(off, cylinder - off) <=
        *std::min_element(lengths.begin(), lengths.end()) / 4) {
      return ordered;
    }
  }
  return {};
}

BoundaryFit FitHeadBoundary(const std::vector<TrackWindow>& windows,
                            const std::vector<int>& outer,
                            const std::vector<int>& inner, std::int64_t from,
                            std::int64_t to, std::int64_t cylinderStart,
                            std::vector<int>* outerOrdered,
                            std::vector<int>* innerOrdered) {
  BoundaryFit best;
  best.windows = static_cast<int>(windows.size());
  const std::int64_t outerCylinder = CylinderLength(outer);
  const std::int64_t innerCylinder = CylinderLength(inner);
  if (windows.empty() || outer.empty() || inner.empty() || outerCylinder < 1 ||
      innerCylinder < 1 || to < from) {
    return best;
  }
  const std::int64_t apart =
      std::min(*std::min_element(outer.begin(), outer.end()),
               *std::min_element(inner.begin(), inner.end())) / 4;
  bool found = false;
  bool otherOrder = false;  // another order as good, elsewhere or not
  std::vector<int> scores;
  const std::size_t orders = cylinderStart >= 0 ? 1 : outer.size();
  for (std::size_t o = 0; o < orders; ++o) {
    const std::vector<int> out = Rotated(outer, o);
    const std::vector<std::int64_t> back = StartsBeforeEnd(out);
    for (std::size_t i = 0; i < inner.size(); ++i) {
      const std::vector<int> in = Rotated(inner, i);
      const std::vector<std::int64_t> ahead = Starts(in);
      scores.clear();
      for (std::int64_t c = from; c <= to; ++c) {
        int score = 0;
        const std::int64_t into =
            ((c - cylinderStart) % outerCylinder + outerCylinder) % outerCylinder;
        if (cylinderStart >= 0 && std::min(into, outerCylinder - into) > apart) {
          scores.push_back(0);
          continue;
        }
        for (const TrackWindow& w : windows) {
          score += Fits(w, c, back, outerCylinder, ahead, innerCylinder);
        }
        scores.push_back(score);
      }
      const BoundaryFit fit = BestBoundary(scores, from, apart);
      if (found && fit.fitting == best.fitting) {
        otherOrder = otherOrder || out != *outerOrdered || in != *innerOrdered ||
                     std::llabs(fit.sector - best.sector) > apart;
      }
      if (!found || fit.fitting > best.fitting) {
        best = fit;
        *outerOrdered = out;
        *innerOrdered = in;
        otherOrder = false;
        found = true;
      }
    }
  }
  best.windows = static_cast<int>(windows.size());
  best.ambiguous = best.ambiguous || otherOrder;
  // On the cylinder nearest to where the windows put it.
  if (cylinderStart >= 0 && best.sector >= 0) {
    best.sector = cylinderStart + static_cast<std::int64_t>(std::llround(
                                      static_cast<double>(best.sector - cylinderStart) /
                                      static_cast<double>(outerCylinder))) *
                                      outerCylinder;
  }
  return best;
}

HeadsEvidence JudgeHeads(const std::vector<int>& zone,
                         const std::vector<std::vector<int>>& places, bool headsOnDisk) {
  bool unpinned = false;
  bool pinned = false;
  for (const std::vector<int>& p : places) {
    if (p.empty()) {
      unpinned = true;
      continue;
    }
    if ((zone.size() > 1 || p.size() > 1) && !SameHeadLengths(zone, p)) {
      return HeadsEvidence::kContradicted;
    }
    pinned = true;
  }
  if (zone.size() > 1 ? unpinned : headsOnDisk && !pinned) return HeadsEvidence::kUnknown;
  return HeadsEvidence::kAgrees;
}

}  // namespace qv
