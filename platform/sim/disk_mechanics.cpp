/*
 * Computes a read's duration by following heads and platter in integer angle units. ReadTicks
 * draws the overhead, offers the block-aligned range to FromCache, and on a miss walks the range
 * track by track: Locate finds the place, PositioningUnits moves the heads, WaitUnits waits for
 * the sector, and the transfer follows. The read-ahead started afterwards is not stepped along;
 * FilledBy works out its progress from a start sector and time when asked. Head position, segments
 * and random streams carry over, so the order of reads changes their times.
 */
#include "platform/sim/disk_mechanics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv::sim {

namespace {

// At 7200 rpm a tick is 720000 units, so a turn takes 60000000000 / 720000 = 83333.3 ticks, or
// 8.33 ms.
constexpr std::int64_t kUnitsPerRevolution = 60000000000;
// Keeps the spindle's starting angle apart from the jitter draws of the
// same seed.
constexpr std::uint64_t kPhaseSalt = 0x5DEECE66Dull;

}  // namespace

DiskMechanics::DiskMechanics(const DriveModel& model)
    : seek_(model),
      unitsPerTick_(std::llround(model.rpm * 100)),
      overheadSeconds_(model.overheadUs * 1e-6),
      jitterSeconds_(model.overheadJitterUs * 1e-6),
      phase_(0),
      jitter_(model.seed),
      hiccups_(model.harder, model.seed),
      completion_(model.harder, model.seed),
      missUnits_(0),
      hitUnits_(0),
      segmentSectors_(model.harder.readAheadSectors),
      policy_(model.harder.readAheadPolicy),
      blockSectors_(PhysicalBlockBytes(model) / 512),
      wobbleUnits_(0),
      wobbleRadiansPerUnit_(0),
      bandCylinders_(model.harder.serpentineCylinders),
      heads_(model.heads),
      sectorCount_(SectorCount(model)),
      segments_(static_cast<std::size_t>(model.harder.readAheadSegments)) {
  missUnits_ = Units(model.harder.missOverheadUs * 1e-6);
  hitUnits_ = Units(model.harder.cacheHitUs * 1e-6);
  headSwitchUnits_ = Units(model.headSwitchMs * 0.001);
  phase_ = static_cast<std::int64_t>(JitterSource(model.seed ^ kPhaseSalt)
                                         .NextBits() %
                                     kUnitsPerRevolution);
  if (model.harder.wobbleShare > 0) {
    // Speed (1 + a cos wt) / T puts the angle a / (w T) sin wt ahead.
    const double omega = 2 * std::numbers::pi / model.harder.wobblePeriodS;
    // Dividing the speed share by the wobble's radians per revolution gives the amplitude in
    // turns: a share of 0.001 over 1 s at 7200 rpm gives 0.001 / 0.0524 = 0.019.
    wobbleUnits_ = model.harder.wobbleShare / (omega * 60.0 / TrueRpm(model)) *
                   static_cast<double>(kUnitsPerRevolution);
    wobbleRadiansPerUnit_ =
        omega / (static_cast<double>(kTicksPerSecond) * unitsPerTick_);
  }
  std::uint64_t lba = 0;
  std::int64_t cylinder = 0;
  for (int z = 0; z < static_cast<int>(model.zones.size()); ++z) {
    const Zone& zone = model.zones[z];
    ZoneLayout layout;
    layout.firstLba = lba;
    layout.firstCylinder = cylinder;
    layout.sectorsPerTrack = zone.sectorsPerTrack;
    layout.sectorsPerCylinder = CylinderSectors(model, zone);
    layout.trackSkew = TrackSkew(model, z);
    layout.cylinderSkew = CylinderSkew(model, z);
    // One cylinder further on, a head's track starts this many sectors later: with 4 heads, track
    // skew 10 and cylinder skew 20 it is 3 x 10 + 20 = 50.
    layout.skewPerCylinder =
        layout.trackSkew * (model.heads - 1) + layout.cylinderSkew;
    layout.cylinders = zone.cylinders;
    if (!zone.headSectorsPerTrack.empty()) {
      std::int64_t first = 0;
      for (const int length : zone.headSectorsPerTrack) {
        layout.headFirst.push_back(first);
        layout.headSectors.push_back(length);
        first += length;
      }
    }
    zones_.push_back(layout);
    lba += static_cast<std::uint64_t>(layout.sectorsPerCylinder) *
           static_cast<std::uint64_t>(zone.cylinders);
    cylinder += zone.cylinders;
  }
}

std::int64_t DiskMechanics::Units(double seconds) const {
  return std::llround(seconds * static_cast<double>(kTicksPerSecond) *
                      static_cast<double>(unitsPerTick_));
}

int DiskMechanics::ZoneOf(std::uint64_t lba) const {
  // The search leaves out the first zone, so an LBA below the second zone's start yields index 0.
  // At least one zone must exist.
  const auto after = std::upper_bound(
      zones_.begin() + 1, zones_.end(), lba,
      [](std::uint64_t l, const ZoneLayout& z) { return l < z.firstLba; });
  return static_cast<int>(after - zones_.begin()) - 1;
}

DiskMechanics::Place DiskMechanics::Locate(std::uint64_t lba) const {
  Place place;
  place.zone = ZoneOf(lba);
  const ZoneLayout& zone = zones_[place.zone];
  const std::uint64_t relative = lba - zone.firstLba;
  if (bandCylinders_ > 0) return LocateSerpentine(relative, place.zone);
  const std::uint64_t perCylinder =
      static_cast<std::uint64_t>(zone.sectorsPerCylinder);
  const std::uint64_t inCylinder = relative % perCylinder;
  place.cylinder =
      zone.firstCylinder + static_cast<std::int64_t>(relative / perCylinder);
  if (zone.headFirst.empty()) {
    const std::uint64_t perTrack =
        static_cast<std::uint64_t>(zone.sectorsPerTrack);
    place.head = static_cast<int>(inCylinder / perTrack);
    place.sector = static_cast<int>(inCylinder % perTrack);
    place.trackSectors = static_cast<int>(zone.sectorsPerTrack);
    return place;
  }
  // Picks the last head whose first sector is not beyond the offset. Tracks of 100 and 90 sectors
  // start at 0 and 100, so offset 120 is head 1, sector 20.
  const auto after =
      std::upper_bound(zone.headFirst.begin(), zone.headFirst.end(),
                       static_cast<std::int64_t>(inCylinder));
  place.head = static_cast<int>(after - zone.headFirst.begin()) - 1;
  place.sector = static_cast<int>(static_cast<std::int64_t>(inCylinder) -
                                  zone.headFirst[place.head]);
  place.trackSectors = static_cast<int>(zone.headSectors[place.head]);
  return place;
}

// Fills one surface across a band of cylinders before moving to the next head. With 2 heads, bands
// of 4 cylinders and 100 sectors per track, sector 450 falls on head 1, the first track of that
// surface. Surface 1 is odd and runs backwards, so the track lies on cylinder 3, where head 0
// ended.
DiskMechanics::Place DiskMechanics::LocateSerpentine(std::uint64_t relative,
                                                    int zoneIndex) const {
  const ZoneLayout& zone = zones_[zoneIndex];
  const std::int64_t perTrack = zone.sectorsPerTrack;
  const std::int64_t rel = static_cast<std::int64_t>(relative);
  const std::int64_t band = rel / (bandCylinders_ * zone.sectorsPerCylinder);
  const std::int64_t bandStart = band * bandCylinders_;
  // The zone's last band may be narrower than the rest, and the split between heads must use its
  // real width.
  const std::int64_t width = std::min(bandCylinders_, zone.cylinders - bandStart);
  const std::int64_t inBand = rel - bandStart * zone.sectorsPerCylinder;
  const std::int64_t head = inBand / (width * perTrack);
  const std::int64_t track = inBand % (width * perTrack) / perTrack;
  // Surfaces alternate direction, so that each switch stays on its cylinder.
  const std::int64_t surface = band * heads_ + head;
  Place place;
  place.zone = zoneIndex;
  place.cylinder = zone.firstCylinder + bandStart +
                   (surface % 2 == 0 ? track : width - 1 - track);
  place.head = static_cast<int>(head);
  place.sector = static_cast<int>(rel % perTrack);
  place.trackSectors = static_cast<int>(perTrack);
  place.track = bandStart * heads_ + head * width + track;
  place.switches = surface;
  return place;
}

std::int64_t DiskMechanics::SlotOf(const Place& place) const {
  const ZoneLayout& zone = zones_[place.zone];
  if (bandCylinders_ > 0) {
    // Tracks passed that were not head switches were cylinder steps, so each kind adds its own
    // skew.
    const std::int64_t skew =
        ((place.track - place.switches) * zone.cylinderSkew +
         place.switches * zone.trackSkew) %
        place.trackSectors;
    return (place.sector + skew) % place.trackSectors;
  }
  // The skews of all earlier cylinders and heads of the zone add up. For heads with their own
  // lengths the sum is reduced to the zone's nominal track first: with 1000 nominal sectors and
  // 800 on this track, a skew of 250 becomes 200 slots, a quarter turn either way.
  const std::int64_t skew =
      ((place.cylinder - zone.firstCylinder) * zone.skewPerCylinder +
       place.head * zone.trackSkew) %
      (zone.headFirst.empty() ? place.trackSectors : zone.sectorsPerTrack);
  if (zone.headFirst.empty()) return (place.sector + skew) % place.trackSectors;
  // Heads of their own lengths: the skew is an angle, the zone's sectors'
  // share of a turn, so that every switch still costs the same.
  return (place.sector + skew * place.trackSectors / zone.sectorsPerTrack) %
         place.trackSectors;
}

namespace {

// A slot past the end of the track gives an angle beyond one turn, so callers can measure a
// stretch that runs over slot 0 by plain subtraction.
std::int64_t SlotStart(std::int64_t trackSectors, std::int64_t slot) {
  return slot * kUnitsPerRevolution / trackSectors;
}

}  // namespace

// A move to another cylinder costs the seek alone, whichever head comes next; the head switch is
// charged only within the same cylinder.
std::int64_t DiskMechanics::PositioningUnits(const Place& target) const {
  const std::int64_t distance = target.cylinder > cylinder_
                                    ? target.cylinder - cylinder_
                                    : cylinder_ - target.cylinder;
  if (distance == 0) return target.head == head_ ? 0 : headSwitchUnits_;
  return Units(seek_.Seconds(static_cast<double>(distance)));
}

std::int64_t DiskMechanics::Wobble(std::int64_t at) const {
  if (wobbleUnits_ == 0) return 0;
  const double turn = static_cast<double>(at) * wobbleRadiansPerUnit_;
  return std::llround(wobbleUnits_ * std::sin(turn));
}

std::int64_t DiskMechanics::WaitUnits(std::int64_t ahead, std::int64_t at) const {
  const auto turn = [](std::int64_t units) {
    return (units % kUnitsPerRevolution + kUnitsPerRevolution) % kUnitsPerRevolution;
  };
  const std::int64_t steady = turn(ahead);
  if (wobbleUnits_ == 0) return steady;
  // The wobble's own advance during the wait shortens or lengthens it; the
  // advance changes far slower than time, so a few steps settle it.
  const std::int64_t now = Wobble(at);
  const std::int64_t distance = turn(ahead - now);
  std::int64_t wait = distance;
  // Looks for the wait at which steady turning plus the wobble gained since `at` covers the
  // distance, refining the last guess each round.
  for (int i = 0; i < 4; ++i) wait = distance - (Wobble(at + wait) - now);
  return std::max<std::int64_t>(0, wait);
}

// Replays the read-ahead from its start, spending the time passed on whole tracks and the switches
// between them. On the last track it counts finished sectors only. If time runs out during a
// switch, the answer is the first sector of the next track. The cap stands for a full segment,
// where reading pauses.
std::uint64_t DiskMechanics::FilledBy(std::int64_t at) const {
  if (!reading_ || at <= aheadStart_) return aheadLba_;
  const std::uint64_t cap = segments_[active_].cap;
  std::int64_t left = at - aheadStart_;
  std::uint64_t lba = aheadLba_;
  Place place = Locate(lba);
  while (lba < cap) {
    const std::int64_t length = place.trackSectors;
    const std::int64_t onTrack = length - place.sector;
    const std::int64_t onTrackUnits =
        (onTrack * kUnitsPerRevolution + length - 1) / length;
    if (left < onTrackUnits) {
      lba += static_cast<std::uint64_t>(left * length / kUnitsPerRevolution);
      break;
    }
    lba += static_cast<std::uint64_t>(onTrack);
    left -= onTrackUnits;
    if (lba >= sectorCount_) break;
    const Place next = Locate(lba);
    left -= SwitchWait(place, next);
    place = next;
    if (left < 0) break;
  }
  return std::min(lba, cap);
}

std::int64_t DiskMechanics::SwitchWait(const Place& last, const Place& next) const {
  // Where the layout puts the next track's first sector: a head switch's
  // skew or a cylinder switch's on, and whole turns more when the switch
  // takes longer.
  const std::int64_t ended =
      SlotStart(last.trackSectors, SlotOf(last) + last.trackSectors - last.sector);
  const std::int64_t starts = SlotStart(next.trackSectors, SlotOf(next));
  const std::int64_t distance = next.cylinder > last.cylinder
                                    ? next.cylinder - last.cylinder
                                    : last.cylinder - next.cylinder;
  const std::int64_t switching =
      distance > 0 ? Units(seek_.Seconds(static_cast<double>(distance)))
      : next.head != last.head ? headSwitchUnits_
                               : 0;
  std::int64_t wait =
      ((starts - ended) % kUnitsPerRevolution + kUnitsPerRevolution) % kUnitsPerRevolution;
  while (wait < switching) wait += kUnitsPerRevolution;
  return wait;
}

// Doubles the span until the sector is covered, then bisects down to the first such time, which
// works because FilledBy does not decrease with time. `lba` must not lie beyond the active
// segment's cap, as FilledBy never returns more.
std::int64_t DiskMechanics::FilledAt(std::uint64_t lba) const {
  std::int64_t span = kUnitsPerRevolution;
  for (int i = 0; i < 40 && FilledBy(aheadStart_ + span) < lba; ++i) span *= 2;
  std::int64_t low = 0;
  while (low < span) {
    const std::int64_t middle = low + (span - low) / 2;
    if (FilledBy(aheadStart_ + middle) >= lba) {
      span = middle;
    } else {
      low = middle + 1;
    }
  }
  return aheadStart_ + span;
}

std::int64_t DiskMechanics::NextPassage(std::uint64_t lba,
                                        std::int64_t at) const {
  const Place place = Locate(lba);
  const std::int64_t start = SlotStart(place.trackSectors, SlotOf(place));
  return at + WaitUnits(start - (at + phase_) % kUnitsPerRevolution, at);
}

void DiskMechanics::StopReadAhead(std::int64_t at) {
  if (!reading_) return;
  // Asked while reading_ is still set, since FilledBy otherwise returns the start sector.
  const std::uint64_t filled = FilledBy(at);
  segments_[active_].end = filled;
  if (filled < sectorCount_) {
    // The heads followed the read-ahead, so the next seek starts from where it stopped, not from
    // the end of the last read.
    const Place stopped = Locate(filled);
    cylinder_ = stopped.cylinder;
    head_ = stopped.head;
  }
  reading_ = false;
}

void DiskMechanics::StartReadAhead(std::uint64_t lba, std::int64_t at) {
  // Unused segments have lastUse 0 while uses_ hands out numbers from 1, so they go before the
  // least recently used one.
  std::size_t oldest = 0;
  for (std::size_t i = 1; i < segments_.size(); ++i) {
    if (segments_[i].lastUse < segments_[oldest].lastUse) oldest = i;
  }
  segments_[oldest] = {lba, lba, std::min(lba + segmentSectors_, sectorCount_),
                       ++uses_};
  active_ = oldest;
  reading_ = true;
  aheadLba_ = lba;
  aheadStart_ = at;
}

// Looks for one segment that holds the whole range; a partly held range is no hit. The returned
// time includes the elapsed time passed in. A miss stops the read-ahead, which leaves the heads
// where the following seek must start.
std::int64_t DiskMechanics::FromCache(std::uint64_t lo, std::uint64_t hi,
                                      std::int64_t issued,
                                      std::int64_t elapsed) {
  const std::int64_t at = issued + elapsed;
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    Segment& segment = segments_[i];
    const bool filling = reading_ && i == active_;
    const std::uint64_t end = filling ? FilledBy(at) : segment.end;
    if (lo < segment.lo || hi > end) continue;
    elapsed += hitUnits_;
    segment.lastUse = ++uses_;
    if (policy_ == ReadAheadPolicy::kAbort) StopReadAhead(at);
    if (policy_ == ReadAheadPolicy::kSlide) {
      // A full segment had stopped the platter reads; taking sectors from it
      // makes room, and reading resumes when the next sector comes round.
      if (filling && end >= segment.cap && end < sectorCount_) {
        // Without a new start, the raised cap would let FilledBy count the paused time as reading.
        aheadLba_ = end;
        aheadStart_ = NextPassage(end, issued + elapsed);
      }
      segment.lo = hi;
      segment.cap = std::min(hi + segmentSectors_, sectorCount_);
    }
    return elapsed;
  }
  if (policy_ == ReadAheadPolicy::kContinue && reading_) {
    Segment& segment = segments_[active_];
    if (lo >= segment.lo && hi <= segment.cap) {
      segment.lastUse = ++uses_;
      // The range is still on its way, so the answer waits for its last sector while the
      // read-ahead runs on without a seek. The check against cap keeps FilledAt's precondition.
      return std::max(elapsed, FilledAt(hi) - issued) + hitUnits_;
    }
  }
  StopReadAhead(at);
  return -1;
}

// Rounds up to whole ticks, so the device does not complete early, before adding the host's delay.
std::int64_t DiskMechanics::Finish(std::int64_t now, std::int64_t elapsed) {
  return completion_.SeenTicks(now, (elapsed + unitsPerTick_ - 1) / unitsPerTick_);
}

std::int64_t DiskMechanics::ReadTicks(const ReadRequest& request) {
  const std::int64_t issued = request.now * unitsPerTick_;
  const std::int64_t angleAtIssue =
      ((request.now % kUnitsPerRevolution) * unitsPerTick_ + phase_) %
      kUnitsPerRevolution;
  // Jitter may take the overhead below zero; the clamp acts before the hiccup is added, so a
  // hiccup counts in full.
  std::int64_t elapsed = Units(
      std::max(0.0, overheadSeconds_ + jitterSeconds_ * jitter_.NextSigned()) +
      hiccups_.NextSeconds());
  // The drive reads whole physical blocks.
  const std::uint64_t lo = request.lba - request.lba % blockSectors_;
  // With 8-sector blocks, a one-sector read at 9 covers [8, 16). The request must start inside the
  // disk, since hi - lo is unsigned.
  const std::uint64_t hi =
      std::min(sectorCount_, (request.lba + request.sectors + blockSectors_ - 1) /
                                 blockSectors_ * blockSectors_);
  if (segmentSectors_ > 0) {
    const std::int64_t answered = FromCache(lo, hi, issued, elapsed);
    if (answered >= 0) return Finish(request.now, answered);
  }
  elapsed += missUnits_;
  std::uint64_t lba = lo;
  std::uint64_t remaining = hi - lo;
  while (remaining > 0) {
    const Place place = Locate(lba);
    elapsed += PositioningUnits(place);
    const std::int64_t slot = SlotOf(place);
    const std::int64_t start = SlotStart(place.trackSectors, slot);
    // Positioning must already be in `elapsed`, because the platter keeps turning during the seek
    // and the wait is measured from the angle at arrival.
    const std::int64_t wait = WaitUnits(
        start - (angleAtIssue + elapsed) % kUnitsPerRevolution, issued + elapsed);
    const std::uint64_t onTrack = std::min<std::uint64_t>(
        remaining, static_cast<std::uint64_t>(place.trackSectors - place.sector));
    elapsed += wait +
               SlotStart(place.trackSectors,
                         slot + static_cast<std::int64_t>(onTrack)) -
               start;
    cylinder_ = place.cylinder;
    head_ = place.head;
    lba += onTrack;
    remaining -= onTrack;
  }
  if (segmentSectors_ > 0 && lba < sectorCount_) {
    StartReadAhead(lba, issued + elapsed);
  }
  return Finish(request.now, elapsed);
}

}  // namespace qv::sim
