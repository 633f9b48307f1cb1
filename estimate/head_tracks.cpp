#include "estimate/head_tracks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "probe/most_within.h"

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

// a / b rounded up, for b > 0.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
  return a >= 0 ? (a + b - 1) / b : -(-a / b);
}

// How many windows fit each boundary c in [from, to]. A window fits the
// sectors it holds; before it, those a track start of the outer zone's
// cylinders back from one of its sectors; after it, those an inner one
// ahead. These are a few spans of the window's width a cylinder apart, so
// each window adds one over its spans rather than being tried at every c.
class FitCounter {
 public:
  FitCounter(std::int64_t from, std::int64_t to)
      : from_(from), to_(to), added_(static_cast<std::size_t>(to - from + 2), 0) {}

  void Add(const TrackWindow& w, const std::vector<std::int64_t>& back, std::int64_t outer,
           const std::vector<std::int64_t>& ahead, std::int64_t inner) {
    spans_.clear();
    Span(w.low + 1, w.high, w.low + 1, w.high);
    // c > high: some c - b - k x outer in (low, high], k >= 0.
    const std::int64_t afterLow = std::max(from_, w.high + 1);
    for (const std::int64_t b : back) {
      for (std::int64_t k = std::max<std::int64_t>(0, CeilDiv(afterLow - w.high - b, outer));
           w.low + b + k * outer + 1 <= to_; ++k) {
        Span(w.low + b + k * outer + 1, w.high + b + k * outer, afterLow, to_);
      }
    }
    // c <= low: some c + a + m x inner in (low, high], m >= 0.
    const std::int64_t beforeHigh = std::min(to_, w.low);
    for (const std::int64_t a : ahead) {
      for (std::int64_t m = std::max<std::int64_t>(0, CeilDiv(w.low - a + 1 - beforeHigh, inner));
           w.high - a - m * inner >= from_; ++m) {
        Span(w.low - a - m * inner + 1, w.high - a - m * inner, from_, beforeHigh);
      }
    }
    // A window fits a boundary once, however many of its spans hold it.
    std::sort(spans_.begin(), spans_.end());
    std::int64_t end = from_ - 1;  // the last sector counted
    for (const auto& [low, high] : spans_) {
      const std::int64_t begin = std::max(low, end + 1);
      if (begin > high) continue;
      added_[static_cast<std::size_t>(begin - from_)] += 1;
      added_[static_cast<std::size_t>(high - from_ + 1)] -= 1;
      end = high;
    }
  }

  // Each sector's count, and the counts cleared for the next fit.
  void Scores(std::vector<int>* scores) {
    scores->clear();
    int running = 0;
    for (std::size_t i = 0; i + 1 < added_.size(); ++i) {
      running += added_[i];
      scores->push_back(running);
    }
    std::fill(added_.begin(), added_.end(), 0);
  }

 private:
  // [low, high] within [least, most] and the fit's range.
  void Span(std::int64_t low, std::int64_t high, std::int64_t least, std::int64_t most) {
    low = std::max({low, least, from_});
    high = std::min({high, most, to_});
    if (low <= high) spans_.push_back({low, high});
  }

  std::int64_t from_;
  std::int64_t to_;
  std::vector<int> added_;
  std::vector<std::pair<std::int64_t, std::int64_t>> spans_;
};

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
  return std::min(MostWithin(residuals, width),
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
                            std::vector<int>* innerOrdered,
                            std::int64_t cylinderSectors) {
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
  // Where a cylinder's first sector is known, the boundary lies near a
  // whole number of cylinders from it.
  std::vector<bool> offCylinder;
  const std::int64_t step = cylinderSectors > 0 ? cylinderSectors : outerCylinder;
  if (cylinderStart >= 0) {
    for (std::int64_t c = from; c <= to; ++c) {
      const std::int64_t into = ((c - cylinderStart) % step + step) % step;
      offCylinder.push_back(std::min(into, step - into) > apart);
    }
  }
  FitCounter counter(from, to);
  const std::size_t orders = cylinderStart >= 0 ? 1 : outer.size();
  for (std::size_t o = 0; o < orders; ++o) {
    const std::vector<int> out = Rotated(outer, o);
    const std::vector<std::int64_t> back = StartsBeforeEnd(out);
    for (std::size_t i = 0; i < inner.size(); ++i) {
      const std::vector<int> in = Rotated(inner, i);
      const std::vector<std::int64_t> ahead = Starts(in);
      for (const TrackWindow& w : windows) {
        counter.Add(w, back, outerCylinder, ahead, innerCylinder);
      }
      counter.Scores(&scores);
      for (std::size_t k = 0; k < offCylinder.size(); ++k) {
        if (offCylinder[k]) scores[k] = 0;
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
                                      static_cast<double>(step))) *
                                      step;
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
