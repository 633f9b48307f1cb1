// The seek curve with its rotational wait taken out, the layout of the
// tracks and the random reads of the scatter.
#include "estimate/profiler.h"

#include "estimate/band_fold_reach.h"

#include <limits>

namespace qv::profiling {
namespace {

// The standard deviation of first caught units found again and again.
double SpreadOf(const std::vector<int>& units) {
  if (units.size() < 2) return 0;
  double sum = 0;
  for (const int u : units) sum += u;
  const double mean = sum / static_cast<double>(units.size());
  double squares = 0;
  for (const int u : units) squares += (u - mean) * (u - mean);
  return std::sqrt(squares / static_cast<double>(units.size() - 1));
}

// A seek whose reads were to settle and did not carries its own time as
// its spread: a drop after it could hide behind it.
bool Settled(const SeekPoint& s, int settle) {
  return settle == 0 || s.spreadMs < s.seekMs;
}

}  // namespace

bool Profiler::TracksOfWholeBlocks() const {
  return std::all_of(r_.zones.begin(), r_.zones.end(), [&](const ProfileZone& z) {
    return z.sectorsPerTrack % BlockSectors() == 0;
  });
}

bool Profiler::SeekTo(std::int64_t y, int spt, std::int64_t d, int resolution,
                      SeekPoint* s, int settle) {
  bool settled = false;
  return SeekFrom(y, spt, d, resolution, s, settle, &settled);
}

bool Profiler::SettledSeekTo(std::int64_t y, int spt, std::int64_t d, int resolution,
                             SeekPoint* s, int settle) {
  bool settled = false;
  const bool ok = SeekFrom(y, spt, d, resolution, s, settle, &settled);
  if (settled) return ok;
  // Reads cannot settle across a track's end: from half a turn farther the
  // drop lies in the middle of the track.
  const std::int64_t farther = device_.Align(d + static_cast<std::int64_t>(spt) * kSectorBytes / 2);
  SeekPoint again;
  if (y + farther + static_cast<std::int64_t>(spt) * kSectorBytes >= r_.toByte ||
      !SeekFrom(y, spt, farther, resolution, &again, settle, &settled) || !settled) {
    return ok;
  }
  *s = again;
  return true;
}

bool Profiler::SeekFrom(std::int64_t y, int spt, std::int64_t d, int resolution,
                        SeekPoint* s, int settle, bool* settledOut) {
  const std::uint32_t bytes = device_.blockBytes();
  // Reads go by whole blocks, which a track start may lie inside.
  const TrackBlocks on =
      BlocksOnTrack(y / kSectorBytes, spt, BlockSectors(), TracksOfWholeBlocks());
  const std::int64_t first = on.firstSector * kSectorBytes;
  const std::int64_t x = first + d;
  const int units = static_cast<int>(on.count);
  // Reads at lower addresses than the heads': no read-ahead serves them,
  // but segments kept from earlier reads may; with the lead, reads far away
  // push out every one of them.
  const std::int64_t far = FarFrom(first, x, segments_ - 1);
  const UnitTime readAt = [&](int u) {
    if (Spent(1) || (segments_ > 1 && !FarReads(far, segments_ - 1))) return -1.0;
    return After(x, first + static_cast<std::int64_t>(u) * bytes, bytes);
  };
  const int finest = std::max(1, units / resolution);
  const CaughtRead c =
      FindCaughtRead(Outvoted(readAt, kSeekReads), units, periodMs_, finest);
  if (!c.ok) return false;
  s->fromOffset = x;
  s->toOffset = first + static_cast<std::int64_t>(c.unit) * bytes;
  // The caught read once more: a host that stalled it would leave the seek
  // that much longer. Timed before the reads that settle, which fill
  // read-ahead segments on the way. Where the drive keeps segments side by
  // side, one of them still holds the blocks after the search's last read:
  // where the one search stands, the read is timed once more like the
  // search's, after those that push them out.
  const bool pushOut = segments_ > 1;
  const double again =
      Spent(1) || (pushOut && settle == 0) ? -1.0 : After(x, s->toOffset, bytes);
  const double stall = std::max(kStalledSeekMs, kStalledShare * r_.overheadMs);
  const double unreadyMs =
      periodMs_ * BlockSectors() / spt + std::max(0.0, r_.overheadMs);
  const double unitMs = periodMs_ / units;
  const int step = std::max(finest, SettleStep(units, unitMs));
  // The track's first block is read like any other: a drop before it shows
  // there.
  const CaughtSettle settled =
      settle > 0
          ? SettleCaughtUnit(readAt, c.unit, c.readMs, units, periodMs_, step, settle, 0)
          : CaughtSettle{};
  const double settledMs =
      settled.fromMs + (settled.unit - c.unit) * unitMs - unreadyMs;
  // Settled on no seek at all, the reads walked down through blocks a
  // read-ahead segment held: the one search stands, in doubt.
  if (settled.ok && settledMs >= kLeastSeekMs) {
    s->seekMs = settledMs;
    s->spreadMs = std::max(settled.spreadUnits * unitMs, SettledSpreadFloor(settle));
    *settledOut = true;
    return true;
  }
  const double timedAgain = pushOut ? readAt(c.unit) : again;
  s->seekMs = c.ms - (c.readMs - UnstalledMs(c.readMs, timedAgain, stall)) - unreadyMs;
  // Reads meant to settle that did not leave the spread unknown.
  s->spreadMs = settle > 0 ? s->seekMs : 0;
  // No seek of a track or more is that short: a read-ahead segment kept
  // from an earlier read held the block.
  return s->seekMs >= kLeastSeekMs;
}

double Profiler::SureSpreadMs(const SeekPoint& s) const {
  if (overheadSpreadMs_ < 0) return std::hypot(s.spreadMs, OverheadSpreadMs());
  return std::hypot(
      std::max(s.spreadMs, kSettleSpreadBound * SettledSpreadFloor(kSeekSettleReads)),
      kSettleSpreadBound * overheadSpreadMs_);
}

// Written cylinder by cylinder, a farther block never lies on a nearer
// cylinder: the seek grows with the distance. Written surface by surface
// across bands of cylinders, a block past the end of its surface comes back
// on the next one, towards the origin: the seek falls as the distance grows
// on, within two or three surfaces from any origin.
TrackLayout Profiler::Layout() {
  Step charged(*this, "layout");
  // A turnaround that varies, taken out of every seek, hides the drops.
  if (seeksInDoubt_) return TrackLayout::kUnknown;
  int origins = 0;
  bool fineFell = false;
  // The curve's shortest seek, no shorter than a head switch: the step to
  // a next track, a switch or a seek of a cylinder or two.
  const SeekPoint shortest = *std::min_element(
      r_.seeks.begin(), r_.seeks.end(),
      [](const SeekPoint& a, const SeekPoint& b) { return a.seekMs < b.seekMs; });
  // A host whose jitter nears the least drop makes one search's seeks fall
  // by as much now and then: each seek settles on its drop, and a fall
  // counts beyond the spreads of both seeks. Behind a host whose turnaround
  // varies, with as many reads as leave those spreads within half the least
  // drop, so that a fall is still seen; where that takes too many, the
  // seeks tell nothing either way.
  int settle = caughtJitterMs_ > kLayoutJitterMs ? kLayoutSettleReads : 0;
  if (settle > 0 && settledSeekSpreadMs_ >= 0) {
    const double most = kLeastSeekDropMs / 2 / (kSureSeekSigmas * std::sqrt(2.0));
    const double ratio = settledSeekSpreadMs_ / most;
    const double needed = kSeekSettleReads * ratio * ratio;
    if (needed > kMostLayoutSettleReads) return TrackLayout::kUnknown;
    settle = std::max(settle, static_cast<int>(std::ceil(needed)));
  }
  // Where reads far away push out segments kept side by side before every
  // read, or settle on each seek, each costs as many reads more: the fewest
  // origins do.
  const int wanted =
      segments_ > 1 || settle > 0 ? kLeastLayoutOrigins : kLayoutOrigins;
  for (int o = 0; o < kLayoutOrigins && origins < wanted; ++o) {
    const std::int64_t range = r_.toByte - r_.fromByte;
    const std::int64_t near = r_.fromByte + static_cast<std::int64_t>(
        (o + 0.5) / kLayoutOrigins * kLayoutShare * static_cast<double>(range));
    // Track starts of a zone that may be wrong put the waits anywhere.
    int spt = 0;
    const std::int64_t y = TrackStartNear(near, &spt);
    if (y < 0 || ZoneAt(y).certainty == ZoneCertainty::kLow) continue;
    const double track = static_cast<double>(spt) * kSectorBytes;
    SeekPoint nearest;
    nearest.seekMs = -1;
    // The longest seek so far: a fall may come over two distances, each
    // falling by less than a margin.
    double longest = -1;
    double longestSpread = 0;
    std::int64_t longestD = 0;
    double tracks = kLayoutNearest;
    for (; tracks <= kLayoutFarthest; tracks *= kLayoutRatio) {
      const std::int64_t d = device_.Align(static_cast<std::int64_t>(tracks * track));
      SeekPoint s;
      if (Spent(kSeeksBudget) || y + d >= r_.toByte ||
          !(settle > 0 ? SettledSeekTo(y, spt, d, kLayoutResolution, &s, settle)
                       : SeekTo(y, spt, d, kLayoutResolution, &s)) ||
          !Settled(s, settle)) {
        return TrackLayout::kUnknown;
      }
      if (nearest.seekMs < 0) nearest = s;
      const auto drops = [&] {
        const double margin = std::max(kLeastSeekDropMs, kLeastSeekDropShare * longest) +
                              kSureSeekSigmas * std::hypot(longestSpread, s.spreadMs);
        return longest >= 0 && s.seekMs < longest - margin;
      };
      // A stall lengthens a seek, never shortens one, and a host that stalls
      // but rarely is not known to: the longer seek before a drop is timed
      // again.
      if (drops()) {
        SeekPoint again;
        if (Spent(kSeeksBudget) ||
            !SeekTo(y, spt, longestD, kLayoutResolution, &again, settle)) {
          return TrackLayout::kUnknown;
        }
        if (Settled(again, settle) && again.seekMs < longest) {
          longest = again.seekMs;
          longestSpread = again.spreadMs;
        }
      }
      if (drops()) return TrackLayout::kSerpentine;
      if (s.seekMs > longest) {
        longest = s.seekMs;
        longestSpread = s.spreadMs;
        longestD = d;
      }
    }
    // Seeks that never fell count only where a fold of a narrow band would
    // have fallen by as much as counts.
    if (FoldWouldShow(shortest.seekMs, shortest.spreadMs, nearest.seekMs,
                      nearest.spreadMs, kLeastSeekDropMs, kLeastSeekDropShare,
                      kSureSeekSigmas, kLayoutFoldDrops)) {
      ++origins;
      continue;
    }
    // Too flat for that: timed finer, behind a calm host only, whose fine
    // seeks' spreads leave room for the drops. A fine fall rules cylinders
    // out, while seeks from another origin may still fall by as much as
    // tells the bands.
    if (settle > 0) continue;
    const FoldScan fine = FineFold(y, spt);
    if (fine == FoldScan::kDropped) return TrackLayout::kSerpentine;
    fineFell = fineFell || fine == FoldScan::kFell;
    if (fine == FoldScan::kFlat) ++origins;
  }
  return origins >= kLeastLayoutOrigins && !fineFell ? TrackLayout::kCylinders
                                                     : TrackLayout::kUnknown;
}

void Profiler::Seeks() {
  Step charged(*this, "seeks");
  // Distances in tracks of the mean length over the range, one scale for
  // the whole stroke.
  const double meanTrack = MeanTrack();
  const std::uint32_t bytes = device_.blockBytes();
  const std::int64_t blockSectors = BlockSectors();
  if (periodMs_ > 0 && !r_.zones.empty()) {
    AppendLogNotify(context_, "\r\nシーク時間--->\r\n");
    // The time the drive needs before it can read: the nearest block on the
    // same track that a read right after another still catches.
    int outer = TrackAt(r_.fromByte);
    double blockMs = periodMs_ * blockSectors / outer;
    const std::int64_t lead = r_.fromByte;
    int most = static_cast<int>(outer / blockSectors / 2);
    // Segments kept side by side hold blocks after the reads before: with
    // the lead, reads far away push out every one of them.
    const std::int64_t far = FarFrom(lead, lead + most * bytes, segments_ - 1);
    UnitTime leadThen = [&](int u) {
      if (segments_ > 1 && !FarReads(far, segments_ - 1)) return -1.0;
      return After(lead, lead + static_cast<std::int64_t>(u) * bytes, bytes);
    };
    UnitTime afterLead = CaughtOrWaited(leadThen);
    int caught = FirstCaughtUnit(afterLead, most, periodMs_);
    // The block right after the lead caught where a read-ahead answered
    // pairs of reads before: it held that block too, and the time before a
    // read from the platter, which each seek holds, is not known from
    // reads after the lead; reads behind it may tell it. Caught there as
    // well, a cache holds the blocks behind a read too.
    bool cacheCaught = caught == 1 && cacheAnswers_;
    int behindSpt = 0;
    bool fromBehind = false;
    if (cacheCaught) {
      if (UnitTime behind = BehindLead(&behindSpt)) {
        const int behindMost = static_cast<int>(behindSpt / blockSectors / 2);
        UnitTime afterBehind = CaughtOrWaited(behind);
        const int found = FirstCaughtBehind(afterBehind, behindMost, periodMs_);
        if (found > 0) {
          // The blocks of the tracks those reads go to.
          outer = behindSpt;
          blockMs = periodMs_ * blockSectors / outer;
          most = behindMost;
          leadThen = std::move(behind);
          afterLead = std::move(afterBehind);
          caught = found;
          cacheCaught = false;
          fromBehind = true;
        }
      }
    }
    if (cacheCaught) caught = 0;
    // Found once, the time is known to a block: every seek is off by as
    // much. The jitter of reads found again spreads it over the blocks.
    const auto overheadFrom = [&](int from) {
      const double mean = MeanFirstCaughtUnit(CaughtOrWaited(leadThen), from, most,
                                              periodMs_, kOverheadRepeats);
      const double ms = ((mean >= 1 ? mean : from) - 1.5) * blockMs;
      // Caught within a block or so of the lead, the read came from a
      // cache, not the platter: its time is not known.
      r_.overheadMs = ms > 0 ? ms : -1;
    };
    if (caught >= 1 && caught <= most) overheadFrom(caught);
    // A host late for fine strides may vary by more than a seek's precision:
    // timed a few times more, its turnaround says whether seeks can be sure.
    // Every host: how far its jitter moves the first block caught bounds
    // how well the time before a read is known.
    const int units = static_cast<int>(outer / blockSectors);
    std::vector<int> tries;
    if (caught >= 1 && caught <= most) {
      tries.push_back(caught);
      for (int k = 1; k < kTurnaroundTries; ++k) {
        tries.push_back(FirstCaughtUnit(afterLead, most, periodMs_));
      }
      // A delayed read put the first search's block far too late, and the
      // walks down from it stopped at reads delayed alike.
      if (const int middle = MiddleWhereTheFirstTryIsLate(tries); middle > 0) {
        overheadFrom(middle);
      }
      caughtJitterMs_ = SpreadOf(tries) * blockMs;
      // Reads behind a lead that waited a turn other than the places' put
      // the drop elsewhere than the time counted in that turn: the seeks
      // are as far off, in doubt.
      if (fromBehind) {
        std::vector<int> middle(tries);
        std::nth_element(middle.begin(), middle.begin() + middle.size() / 2, middle.end());
        const BehindTurn turn = TurnBehind(behindReads_, middle[middle.size() / 2],
                                           blockMs, periodMs_, kTurnBehindBlocks);
        cacheCaught = std::fabs(turn.turnMs - periodMs_) > kTurnBehindShare * periodMs_;
        behindNoiseMs_ = turn.noiseMs;
      }
      // Settled on where the reads catch it half the time, a varying
      // turnaround is known as well as any seek. Its reads are timed once,
      // as a seek's settling ones are: a read that waited, timed again
      // where the host stalls, would be caught sooner and the time before
      // a read found short by as much as every seek then is long.
      TurnaroundSettle t;
      if (turnWaiting_ && TurnaroundVaries(tries, most, blockMs)) {
        seeksInDoubt_ = !SettleTurnaround(leadThen, tries, units, blockMs, &t);
        if (!seeksInDoubt_) {
          r_.overheadMs = t.overheadMs > 0 ? t.overheadMs : -1;
          overheadSpreadMs_ = t.overheadSpreadMs;
          settledSeekSpreadMs_ = t.seekSpreadMs;
        }
      }
    }
    const std::int64_t range = r_.toByte - r_.fromByte;
    const double fewest = static_cast<double>(outer) * kSectorBytes;
    const double farthest = static_cast<double>(range) - 2.0 * fewest;
    if (farthest > fewest) r_.cuts.seekDistancesPlanned = kSeekDistances;
    for (int k = 0; k < kSeekDistances && farthest > fewest && !Spent(kSeeksBudget);
         ++k) {
      r_.cuts.seekDistances = k + 1;
      const double distance =
          fewest * std::pow(farthest / fewest, k / (kSeekDistances - 1.0));
      for (int rep = 0; rep < kSeekRepeats; ++rep) {
        const std::int64_t d = device_.Align(static_cast<std::int64_t>(distance));
        const std::int64_t near = r_.fromByte + static_cast<std::int64_t>(
            (rep + 0.5) / kSeekRepeats * static_cast<double>(range - d - 2 * fewest));
        // The reads start at a track's first sector, so that one track's
        // worth of them lies on one track and the wait falls once to nothing.
        int spt = 0;
        const std::int64_t y = TrackStartNear(near, &spt);
        if (y < 0) continue;
        SeekPoint s;
        // Behind a host whose turnaround varies, a seek whose reads did not
        // settle is one search's, off by as much as the jitter.
        const bool seeked =
            overheadSpreadMs_ >= 0
                ? SettledSeekTo(y, spt, d, kWaitResolution, &s, kSeekSettleReads)
                : SeekTo(y, spt, d, kWaitResolution, &s, kSeekSettleReads);
        if (!seeked) continue;
        s.distanceTracks = static_cast<double>(d) / kSectorBytes / meanTrack;
        // Completions seen late move the seeks timed behind a lead by as
        // much as they scatter: those reads took in other lateness.
        s.sure = ZoneAt(y).certainty != ZoneCertainty::kLow && !cacheCaught &&
                 !seeksInDoubt_ &&
                 kSureSeekSigmas * SureSpreadMs(s) <= kSureSeekShare * s.seekMs &&
                 kSureSeekSigmas * behindNoiseMs_ <= kSureSeekShare * s.seekMs;
        r_.seeks.push_back(s);
        AppendLogNotify(context_, "%12.1f トラック  %7.3f ms%s\r\n",
                        s.distanceTracks, s.seekMs, s.sure ? "" : " (不確か)");
      }
      Report(kBoundariesDone + 0.15 * (k + 1) / kSeekDistances);
    }
    // A host that follows fine strides yet jitters by a fifth of the least
    // drop: how far the layout's seeks settled on their drops scatter,
    // learnt once the curve is timed; not learnt, they tell no layout.
    if (!turnWaiting_ && caughtJitterMs_ > kLayoutJitterMs && !tries.empty()) {
      TurnaroundSettle t;
      settledSeekSpreadMs_ = SettleTurnaround(afterLead, tries, units, blockMs, &t)
                                 ? t.seekSpreadMs
                                 : std::numeric_limits<double>::infinity();
    }
  }
  if (!r_.seeks.empty()) {
    r_.layout = Layout();
  }
  SeedRandom(kRandomSeed);
  const std::uint64_t blocks =
      static_cast<std::uint64_t>((r_.toByte - r_.fromByte) / bytes);
  if (blocks > 0) r_.cuts.randomReadsPlanned = kRandomReads;
  for (int i = 0; i < kRandomReads && blocks > 0 && Affords(2 * slowestMs_); ++i) {
    const std::int64_t x = r_.fromByte + static_cast<std::int64_t>(RandomBelow(blocks)) * bytes;
    const std::int64_t y = r_.fromByte + static_cast<std::int64_t>(RandomBelow(blocks)) * bytes;
    const double ms = After(x, y, bytes);
    if (ms < 0) continue;
    r_.accesses.push_back(
        {static_cast<double>(std::llabs(x - y)) / kSectorBytes / meanTrack, x, y, ms});
  }
}

}  // namespace qv::profiling
