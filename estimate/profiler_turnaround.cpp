// The time before a read behind a host whose turnaround varies: one search
// for the first block caught lands anywhere within the jitter. Each first
// block found is settled on as a seek's drop is, stepping down after a catch
// and up after a wait: their mean is the block caught half the time, and
// their scatter how far one seek's reads settling alike are off.
#include "estimate/profiler.h"
#include "estimate/statistics.h"

namespace qv::profiling {

bool Profiler::SettleTurnaround(const UnitTime& afterLead, const std::vector<int>& tries,
                                int units, double blockMs, TurnaroundSettle* t) {
  if (tries.size() < 2 || blockMs <= 0) return false;
  const int step = SettleStep(units, blockMs);
  std::vector<double> found;
  for (const int first : tries) {
    // From the first block found, or the nearest beyond it that a read
    // catches.
    int from = first;
    double fromMs = -1;
    for (; from < units; from += step) {
      fromMs = afterLead(from);
      if (fromMs < 0) return false;
      if (fromMs < periodMs_ / 2) break;
    }
    if (from >= units) return false;
    // Unit 0 is the lead's own block.
    const CaughtSettle s = SettleCaughtUnit(afterLead, from, fromMs, units, periodMs_, step,
                                            kTurnaroundReads, 1);
    if (!s.ok) return false;
    found.push_back(s.unit);
  }
  const double mean = MeanOf(found.data(), static_cast<int>(found.size()));
  double squares = 0;
  for (const double u : found) squares += (u - mean) * (u - mean);
  const double sd = std::sqrt(squares / static_cast<double>(found.size() - 1));
  // A read right after the lead is caught where the time before it ends
  // within the block before: a block on from where a catch begins.
  t->overheadMs = std::max(0.0, (mean - 1) * blockMs);
  t->overheadSpreadMs = sd * blockMs / std::sqrt(static_cast<double>(found.size()));
  // A seek's fewer reads scatter as much more as their root is less.
  t->seekSpreadMs =
      sd * blockMs * std::sqrt(static_cast<double>(kTurnaroundReads) / kSeekSettleReads);
  return true;
}

int Profiler::SettleStep(int units, double unitMs) const {
  // Steps of about half the jitter cross it in a few reads and turn back
  // often enough; finer ones wander within it.
  return std::max(std::max(1, units / kWaitResolution),
                  static_cast<int>(std::lround(caughtJitterMs_ / unitMs / 2)));
}

}  // namespace qv::profiling
