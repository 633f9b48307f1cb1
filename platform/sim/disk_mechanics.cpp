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
      jitter_(model.seed) {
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
    layout.skewPerCylinder =
        layout.trackSkew * (model.heads - 1) + CylinderSkew(model, z);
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

std::int64_t DiskMechanics::SlotOf(const Place& place) const {
  const ZoneLayout& zone = zones_[place.zone];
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

std::int64_t DiskMechanics::ReadTicks(const ReadRequest& request) {
  const std::int64_t angleAtIssue =
      ((request.now % kUnitsPerRevolution) * unitsPerTick_ + phase_) %
      kUnitsPerRevolution;
  std::int64_t elapsed = Units(
      std::max(0.0, overheadSeconds_ + jitterSeconds_ * jitter_.NextSigned()));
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
  return (elapsed + unitsPerTick_ - 1) / unitsPerTick_;
}

}  // namespace qv::sim
