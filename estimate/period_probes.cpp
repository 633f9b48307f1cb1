#include "estimate/period_probes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "drive/physical_drive.h"
#include "estimate/estimation_context.h"
#include "estimate/straddled_stride.h"
#include "probe/strided_times.h"

namespace qv {

namespace {

// The first probe: a stride of 64 KiB shows a few tracks on any disk in a
// few hundred reads, whether the commands arrive in time or not.
constexpr int kFirstStep = 128;
constexpr int kFirstReads = 256;
// The first reads of a probe carry the seek to it.
constexpr int kSkippedReads = 8;
// Then strides of about a sixth of a track. A track length is pinned down
// only when the crossings fall at ever other places within the stride: the
// ratios keep well away from fractions with small denominators (a fifth, a
// quarter, a third, a half), also when the first guess of the track is a
// little off.
constexpr double kReadsPerTrack[kQuickProbes] = {6.45, 5.55, 7.45};
// After a probe whose stride's passage lay near the host's time per command,
// the later ones go well below it, where every read waits a turn: each read
// then lasts a turn and more, and the host's jitter weighs little in it.
// Coarser strides, whose reads would arrive in time, leave too few reads in
// a track for its pace.
constexpr double kAwayFromTheHost[kQuickProbes - 1] = {9.45, 12.45};
// Every stride and start is a whole number of physical blocks, and of 4 KiB
// at least (a bridge may hide the physical block): on disks that store
// 4096-byte physical sectors behind 512-byte blocks a read ends only when its
// physical sector has passed, and strides of whole physical sectors keep
// every read at the same place in its sector.
constexpr std::uint32_t kLeastStrideQuantum = 4096;

int StrideQuantum(const DriveFacts& drive) {
  return static_cast<int>(std::max(drive.physicalBlockBytes, kLeastStrideQuantum) /
                          kSectorBytes);
}
// Each of them reads for about this long, within these bounds.
constexpr double kProbeBudgetMs = 1000;
constexpr int kFewestReads = 384;
constexpr int kFewestDescendingReads = 192;
// A probe cut to fit the zone's budget keeps at least this many reads, some
// thirty tracks at the strides chosen; fewer leave it out, but never one of
// the zone's first two: one stride alone cannot tell a read that waited k
// turns from one that waited k + 1.
constexpr int kFewestBudgetedReads = 192;
constexpr int kFewestTimedProbes = 2;

void LogProbe(EstimationContext* log, const ProbePeriod& p) {
  if (log == nullptr) return;
  if (p.fits()) {
    AppendLogNotify(*log, "%8.1f rpm  (%4d セクタ/周, %s)\r\n", p.rpm(),
                    p.sectorsPerTrack, p.turnsWaited == 0 ? "間に合う" : "1周待ち");
  } else {
    AppendLogNotify(*log, "合わず  (%s)\r\n", TextOf(p.misfit).log);
  }
}

// One probe of the zone; false when its reads failed.
bool ProbeOnce(EstimationContext* log, const DriveFacts& drive, bool outer,
               int step, int reads, std::int64_t& position, QuickZone& zone) {
  if (log != nullptr && zone.count == 0 && step == kFirstStep) {
    AppendLogNotify(*log, "下見    (step=%4d, %4d回)： ", step, reads);
  } else if (log != nullptr) {
    AppendLogNotify(*log, "%d/%d回目 (step=%4d, %4d回)： ", zone.count + 1,
                    kQuickProbes, step, reads);
  }
  double ms[kMostStridedReads];
  int stride = step;
  if (!ProbeStridedTimes(drive, step, reads, position, outer, ms, &stride)) {
    if (log != nullptr) AppendLogNotify(*log, "失敗  (step=%3d)\r\n", step);
    return false;
  }
  zone.read = true;
  zone.driveMs = std::accumulate(ms, ms + reads, zone.driveMs);
  const ProbePeriod p =
      AnalyseProbePeriod(ms + kSkippedReads, reads - kSkippedReads, stride);
  zone.step[zone.count] = step;
  zone.readMs[zone.count].assign(ms, ms + reads);
  zone.probe[zone.count++] = p;
  LogProbe(log, p);
  return true;
}

// The time of one read at the pace the last fitting probe showed: a stride's
// share of a turn, plus the turns it waited.
double MsPerRead(const ProbePeriod& last, int step) {
  // A descending read waits for its sector from a stride ahead: a turn less
  // the stride.
  const int turns = step < 0 ? 1 : last.turnsWaited;
  return (turns * last.sectorsPerTrack + step) * last.periodMs / last.sectorsPerTrack;
}

// Reads that take about the probe's budget.
int ReadsFor(const ProbePeriod& last, int step) {
  const double reads = kProbeBudgetMs / MsPerRead(last, step);
  return static_cast<int>(std::clamp(
      reads, static_cast<double>(step < 0 ? kFewestDescendingReads : kFewestReads),
      double{kMostStridedReads}));
}

// The reads a timed probe gets from what is left of the zone's budget, at
// the pace expected: `wanted` while that leaves the fewest reads for each of
// the `later` probes; else an equal share with them, and 0 when the share is
// too few to time a revolution and the zone has its fewest timed probes.
int BudgetedReads(const QuickZone& zone, int later, double msPerRead, int wanted) {
  const double left = zone.budgetMs - zone.driveMs;
  if (!(left < (wanted + later * kFewestBudgetedReads) * msPerRead)) return wanted;
  const double reads = std::max(0.0, std::floor(left / (later + 1) / msPerRead));
  if (reads >= kFewestBudgetedReads) return std::min(wanted, static_cast<int>(reads));
  return zone.count >= kFewestTimedProbes ? 0 : std::min(wanted, kFewestBudgetedReads);
}

}  // namespace

bool ProbeZonePeriod(EstimationContext* log, const DriveFacts& drive, bool outer,
                     QuickZone& zone, bool descending) {
  std::int64_t position =
      outer ? 0
            : AlignToBlock(static_cast<std::int64_t>(CapacityAt(drive).sectors *
                                                     kSectorBytes),
                           StrideQuantum(drive) * kSectorBytes);
  const int firstStep = descending ? -kFirstStep : kFirstStep;
  if (!ProbeOnce(log, drive, outer, firstStep, kFirstReads, position, zone)) {
    return false;
  }
  // A host that stalled now and then can blur the few tracks of the first
  // probe: one more try, unless it saw no tracks at all.
  const PeriodMisfit first = zone.probe[0].misfit;
  if (first == PeriodMisfit::kIrregular || first == PeriodMisfit::kImplausible) {
    zone.count = 0;
    if (!ProbeOnce(log, drive, outer, firstStep, kFirstReads, position, zone)) {
      return false;
    }
  }
  // The first probe only chooses the strides: its few reads pin the track
  // length down less well than the others'. When it finds no track it stays,
  // as the zone's only probe and the reason why.
  ProbePeriod last = zone.probe[0];
  if (!last.fits()) return true;
  zone.count = 0;
  const int track = last.sectorsPerTrack;
  const int quantum = StrideQuantum(drive);
  int straddled = -1;  // the probe whose stride lay near the host's time
  for (int i = 0; i < kQuickProbes; ++i) {
    const double readsPerTrack =
        straddled < 0 ? kReadsPerTrack[i] : kAwayFromTheHost[i - straddled - 1];
    const int step =
        (descending ? -quantum : quantum) *
        std::max(1, static_cast<int>(std::lround(track / readsPerTrack / quantum)));
    const int wanted = ReadsFor(last, step);
    const int reads = BudgetedReads(zone, kQuickProbes - 1 - i, MsPerRead(last, step), wanted);
    if (reads < wanted) {
      zone.cutReads += wanted - std::max(reads, 0);
      if (reads <= 0) {
        ++zone.skippedProbes;
        continue;
      }
    }
    if (!ProbeOnce(log, drive, outer, step, reads, position, zone)) {
      return false;
    }
    const int done = zone.count - 1;
    if (zone.probe[done].fits()) {
      last = zone.probe[done];
    } else if (straddled < 0 && !descending &&
               StraddlesTheHost(zone.readMs[done].data() + kSkippedReads,
                                reads - kSkippedReads, step, last)) {
      straddled = i;
    }
  }
  return true;
}

}  // namespace qv
