#include "estimate/period_probes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "drive/physical_drive.h"
#include "estimate/estimation_context.h"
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

// Reads that take about the budget at the pace the last fitting probe
// showed: a stride's share of a turn, plus the turns it waited.
int ReadsFor(const ProbePeriod& last, int step) {
  const double perRead =
      (last.turnsWaited * last.sectorsPerTrack + step) * last.periodMs /
      last.sectorsPerTrack;
  const double reads = kProbeBudgetMs / perRead;
  return static_cast<int>(std::clamp(reads, double{kFewestReads},
                                     double{kMostStridedReads}));
}

}  // namespace

bool ProbeZonePeriod(EstimationContext* log, const DriveFacts& drive, bool outer,
                     QuickZone& zone) {
  std::int64_t position =
      outer ? 0
            : AlignToBlock(static_cast<std::int64_t>(CapacityAt(drive).sectors *
                                                     kSectorBytes),
                           StrideQuantum(drive) * kSectorBytes);
  if (!ProbeOnce(log, drive, outer, kFirstStep, kFirstReads, position, zone)) {
    return false;
  }
  // A host that stalled now and then can blur the few tracks of the first
  // probe: one more try, unless it saw no tracks at all.
  const PeriodMisfit first = zone.probe[0].misfit;
  if (first == PeriodMisfit::kIrregular || first == PeriodMisfit::kImplausible) {
    zone.count = 0;
    if (!ProbeOnce(log, drive, outer, kFirstStep, kFirstReads, position, zone)) {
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
  for (const double perTrack : kReadsPerTrack) {
    const int step =
        quantum * std::max(1, static_cast<int>(std::lround(track / perTrack / quantum)));
    if (!ProbeOnce(log, drive, outer, step, ReadsFor(last, step), position, zone)) {
      return false;
    }
    if (zone.probe[zone.count - 1].fits()) last = zone.probe[zone.count - 1];
  }
  return true;
}

}  // namespace qv
