#include "estimate/caught_settle.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv {
namespace {

// More than half of `n` reads caught by twice chance's spread.
bool MostlyCaught(int caught, int n) {
  return caught > 0.5 * n + std::sqrt(static_cast<double>(n));
}

}  // namespace

CaughtSettle SettleCaughtUnit(const UnitTime& timeAt, int from, double fromMs,
                              int units, double periodMs, int step, int reads, int lowest) {
  CaughtSettle r;
  if (units < 3 || periodMs <= 0 || from < 1 || from > units - 1 || reads < 2 ||
      lowest < 0 || lowest > from) {
    return r;
  }
  step = std::max(step, 1);
  const double unitMs = periodMs / units;
  // Levels from the first turn back on: before it the reads still walk
  // towards the drop.
  std::vector<double> levels;
  std::vector<double> caughtMs;
  std::vector<int> readUnits;
  std::vector<bool> readCaught;
  levels.reserve(static_cast<std::size_t>(reads));
  caughtMs.reserve(static_cast<std::size_t>(reads));
  readUnits.reserve(static_cast<std::size_t>(reads));
  readCaught.reserve(static_cast<std::size_t>(reads));
  int u = from;
  int turns = 0;
  int last = 0;  // +1 stepped up, -1 down
  for (int i = 0; i < reads; ++i) {
    const double ms = timeAt(u);
    ++r.reads;
    if (ms < 0) return r;
    // The caught read's time carried to `from`: a missed turn or a stall
    // that still caught stands apart from the rest and the median.
    const double atFrom = ms - (u - from) * unitMs;
    const bool caught = atFrom < fromMs + periodMs / 2;
    if (caught) caughtMs.push_back(atFrom);
    readUnits.push_back(u);
    readCaught.push_back(caught);
    const int move = caught ? -1 : 1;
    if (last != 0 && move != last) ++turns;
    if (turns > 0) levels.push_back(u);
    last = move;
    u = std::clamp(u + move * step, lowest, units - 1);
  }
  // Reads that took most of their number to reach the drop, from a search
  // that a stall put far off it, have not settled on it.
  if (turns < 2 || levels.size() < 2 || 2 * levels.size() < static_cast<std::size_t>(reads)) {
    return r;
  }
  // A median of two is the later one, which one completion seen late
  // decides: the search's own caught read joins the few.
  if (caughtMs.size() < 3) caughtMs.push_back(fromMs);
  if (caughtMs.size() < 3) return r;
  double sum = 0;
  for (const double l : levels) sum += l;
  const double mean = sum / static_cast<double>(levels.size());
  // Below the unit caught half the time, reads are caught less often than
  // not: caught there beyond chance, the reads were still walking down to
  // a drop further on, or before the track's first block, and the waits
  // that turned them back were stalls.
  int below = 0;
  int caughtBelow = 0;
  for (std::size_t i = 0; i < readUnits.size(); ++i) {
    if (readUnits[i] >= mean) continue;
    ++below;
    caughtBelow += readCaught[i];
  }
  if (MostlyCaught(caughtBelow, below)) return r;
  double squares = 0;
  for (const double l : levels) squares += (l - mean) * (l - mean);
  const double sd = std::sqrt(squares / static_cast<double>(levels.size() - 1));
  // Levels next to each other are not independent: one per turn back is.
  // Jitter much wider than a step turns the reads back often while they
  // wander slowly: the two halves' means then stand apart.
  const std::size_t half = levels.size() / 2;
  double early = 0;
  for (std::size_t i = 0; i < half; ++i) early += levels[i];
  early /= static_cast<double>(half);
  const double late = (sum - early * static_cast<double>(half)) /
                      static_cast<double>(levels.size() - half);
  r.spreadUnits = std::max(std::max(sd, 0.5 * step) / std::sqrt(static_cast<double>(turns)),
                           0.5 * std::fabs(late - early));
  std::nth_element(caughtMs.begin(), caughtMs.begin() + caughtMs.size() / 2,
                   caughtMs.end());
  r.fromMs = caughtMs[caughtMs.size() / 2];
  r.unit = mean;
  r.ok = true;
  return r;
}

}  // namespace qv
