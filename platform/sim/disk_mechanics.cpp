#include "platform/sim/disk_mechanics.h"

#include <algorithm>
#include <cmath>

namespace qv::sim {

namespace {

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
      missUnits_(0),
      hitUnits_(0),
      segmentSectors_(model.harder.readAheadSectors),
      bandCylinders_(model.harder.serpentineCylinders),
      heads_(model.heads),
      sectorCount_(SectorCount(model)) {
  missUnits_ = Units(model.harder.missOverheadUs * 1e-6);
  hitUnits_ = Units(model.harder.cacheHitUs * 1e-6);
  headSwitchUnits_ = Units(model.headSwitchMs * 0.001);
  phase_ = static_cast<std::int64_t>(JitterSource(model.seed ^ kPhaseSalt)
                                         .NextBits() %
                                     kUnitsPerRevolution);
  std::uint64_t lba = 0;
  std::int64_t cylinder = 0;
  for (int z = 0; z < static_cast<int>(model.zones.size()); ++z) {
    const Zone& zone = model.zones[z];
    ZoneLayout layout;
    layout.firstLba = lba;
    layout.firstCylinder = cylinder;
    layout.sectorsPerTrack = zone.sectorsPerTrack;
    layout.sectorsPerCylinder =
        static_cast<std::int64_t>(zone.sectorsPerTrack) * model.heads;
    layout.trackSkew = TrackSkew(model, z);
    layout.cylinderSkew = CylinderSkew(model, z);
    layout.skewPerCylinder =
        layout.trackSkew * (model.heads - 1) + layout.cylinderSkew;
    layout.cylinders = zone.cylinders;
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
  const std::uint64_t perTrack =
      static_cast<std::uint64_t>(zone.sectorsPerTrack);
  const std::uint64_t inCylinder = relative % perCylinder;
  place.cylinder =
      zone.firstCylinder + static_cast<std::int64_t>(relative / perCylinder);
  place.head = static_cast<int>(inCylinder / perTrack);
  place.sector = static_cast<int>(inCylinder % perTrack);
  return place;
}

DiskMechanics::Place DiskMechanics::LocateSerpentine(std::uint64_t relative,
                                                    int zoneIndex) const {
  const ZoneLayout& zone = zones_[zoneIndex];
  const std::int64_t perTrack = zone.sectorsPerTrack;
  const std::int64_t rel = static_cast<std::int64_t>(relative);
  const std::int64_t band = rel / (bandCylinders_ * zone.sectorsPerCylinder);
  const std::int64_t bandStart = band * bandCylinders_;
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
  place.track = bandStart * heads_ + head * width + track;
  place.switches = surface;
  return place;
}

std::int64_t DiskMechanics::SlotOf(const Place& place) const {
  const ZoneLayout& zone = zones_[place.zone];
  if (bandCylinders_ > 0) {
    const std::int64_t skew =
        ((place.track - place.switches) * zone.cylinderSkew +
         place.switches * zone.trackSkew) %
        zone.sectorsPerTrack;
    return (place.sector + skew) % zone.sectorsPerTrack;
  }
  const std::int64_t skew =
      ((place.cylinder - zone.firstCylinder) * zone.skewPerCylinder +
       place.head * zone.trackSkew) %
      zone.sectorsPerTrack;
  return (place.sector + skew) % zone.sectorsPerTrack;
}

std::int64_t DiskMechanics::SlotStart(const ZoneLayout& zone,
                                      std::int64_t slot) const {
  return slot * kUnitsPerRevolution / zone.sectorsPerTrack;
}

std::int64_t DiskMechanics::PositioningUnits(const Place& target) const {
  const std::int64_t distance = target.cylinder > cylinder_
                                    ? target.cylinder - cylinder_
                                    : cylinder_ - target.cylinder;
  if (distance == 0) return target.head == head_ ? 0 : headSwitchUnits_;
  return Units(seek_.Seconds(static_cast<double>(distance)));
}

std::uint64_t DiskMechanics::FilledBy(std::int64_t at) const {
  if (!ahead_.reading || at <= ahead_.aheadStart) return ahead_.aheadLba;
  const Place place = Locate(ahead_.aheadLba);
  const ZoneLayout& zone = zones_[place.zone];
  // Beyond a few turns the segment is full in any case; the cap keeps the
  // product below from overflowing.
  const std::int64_t turns =
      static_cast<std::int64_t>(segmentSectors_) / zone.sectorsPerTrack + 2;
  const std::int64_t passed =
      std::min(at - ahead_.aheadStart, turns * kUnitsPerRevolution);
  std::int64_t slots = passed * zone.sectorsPerTrack / kUnitsPerRevolution;
  std::uint64_t lba = ahead_.aheadLba;
  std::int64_t onTrack = zone.sectorsPerTrack - place.sector;
  while (slots > 0 && lba < ahead_.windowCap) {
    const std::int64_t take = std::min(slots, onTrack);
    lba += static_cast<std::uint64_t>(take);
    slots -= take;
    // The next track starts after its skew, the time of the switch.
    slots -= zone.trackSkew;
    onTrack = zone.sectorsPerTrack;
  }
  return std::min(lba, ahead_.windowCap);
}

std::int64_t DiskMechanics::NextPassage(std::uint64_t lba,
                                        std::int64_t at) const {
  const Place place = Locate(lba);
  const std::int64_t start = SlotStart(zones_[place.zone], SlotOf(place));
  std::int64_t wait = start - (at + phase_) % kUnitsPerRevolution;
  if (wait < 0) wait += kUnitsPerRevolution;
  return at + wait;
}

std::int64_t DiskMechanics::ReadTicks(const ReadRequest& request) {
  const std::int64_t angleAtIssue =
      ((request.now % kUnitsPerRevolution) * unitsPerTick_ + phase_) %
      kUnitsPerRevolution;
  std::int64_t elapsed = Units(
      std::max(0.0, overheadSeconds_ + jitterSeconds_ * jitter_.NextSigned()) +
      hiccups_.NextSeconds());
  const std::int64_t issued = request.now * unitsPerTick_;
  if (segmentSectors_ > 0) {
    const std::uint64_t filled = FilledBy(issued + elapsed);
    if (ahead_.reading && request.lba >= ahead_.windowLo &&
        request.lba + request.sectors <= filled) {
      elapsed += hitUnits_;
      // A full segment had stopped the platter reads; taking sectors from it
      // makes room, and reading resumes when the next sector comes round.
      if (filled >= ahead_.windowCap && filled < sectorCount_) {
        ahead_.aheadLba = filled;
        ahead_.aheadStart = NextPassage(filled, issued + elapsed);
      }
      ahead_.windowLo = request.lba + request.sectors;
      ahead_.windowCap =
          std::min(ahead_.windowLo + segmentSectors_, sectorCount_);
      return (elapsed + unitsPerTick_ - 1) / unitsPerTick_;
    }
    if (ahead_.reading && filled < sectorCount_) {
      const Place at = Locate(filled);
      cylinder_ = at.cylinder;
      head_ = at.head;
    }
    ahead_.reading = false;
  }
  elapsed += missUnits_;
  std::uint64_t lba = request.lba;
  std::uint32_t remaining = request.sectors;
  while (remaining > 0) {
    const Place place = Locate(lba);
    const ZoneLayout& zone = zones_[place.zone];
    elapsed += PositioningUnits(place);
    const std::int64_t slot = SlotOf(place);
    const std::int64_t start = SlotStart(zone, slot);
    std::int64_t wait =
        start - (angleAtIssue + elapsed) % kUnitsPerRevolution;
    if (wait < 0) wait += kUnitsPerRevolution;
    const std::uint32_t onTrack = static_cast<std::uint32_t>(
        std::min<std::int64_t>(remaining, zone.sectorsPerTrack - place.sector));
    elapsed += wait + SlotStart(zone, slot + onTrack) - start;
    cylinder_ = place.cylinder;
    head_ = place.head;
    lba += onTrack;
    remaining -= onTrack;
  }
  if (segmentSectors_ > 0 && lba < sectorCount_) {
    ahead_ = {true, lba, std::min(lba + segmentSectors_, sectorCount_), lba,
              issued + elapsed};
  }
  return (elapsed + unitsPerTick_ - 1) / unitsPerTick_;
}

}  // namespace qv::sim
