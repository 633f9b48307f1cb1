// The rotating disk: where each sector lies and how long a read of it takes
// from the heads' current track.
//
// A read issued at virtual time t0 costs the host overhead, then a seek (or a
// head switch) to the target track, then the wait until the target sector's
// start comes under the head, then one sector's share of a revolution per
// sector read. The spindle angle at time t is (t / T + phase) mod 1; a sector
// starts at angle ((sector + skew) mod SPT) / SPT, where the skew adds up
// track by track within a zone. Angles are kept in whole units of
// 1 / 6e10 revolution and one tick is rpm x 100 units, so a time is exact
// arithmetic on integers and a read's completion rounds up to the next tick.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/sim/device_timing.h"
#include "platform/sim/drive_model.h"

namespace qv::sim {

class DiskMechanics final : public DeviceTiming {
 public:
  // `model` must be rotating and pass CheckDriveModel.
  explicit DiskMechanics(const DriveModel& model);

  std::int64_t ReadTicks(const ReadRequest& request) override;

  struct Place {
    int zone = 0;
    std::int64_t cylinder = 0;  // counted over the whole disk
    int head = 0;
    int sector = 0;  // within the track
    // Tracks before this one in its zone, in the order the LBAs run, and the
    // head switches among them (serpentine layout only; else unused).
    std::int64_t track = 0;
    std::int64_t switches = 0;
  };
  Place Locate(std::uint64_t lba) const;

  // The track under the heads.
  std::int64_t cylinder() const { return cylinder_; }
  int head() const { return head_; }

 private:
  struct ZoneLayout {
    std::uint64_t firstLba;
    std::int64_t firstCylinder;
    std::int64_t sectorsPerCylinder;
    std::int64_t sectorsPerTrack;
    std::int64_t trackSkew;
    std::int64_t skewPerCylinder;
    std::int64_t cylinderSkew;
    std::int64_t cylinders;
  };

  // The read-ahead segment: sectors [windowLo_, windowCap_) may be held;
  // the drive has been reading from aheadLba_ on since aheadStart_ (absolute
  // angle units) unless the prefetch stopped.
  struct ReadAhead {
    bool reading = false;
    std::uint64_t windowLo = 0;
    std::uint64_t windowCap = 0;
    std::uint64_t aheadLba = 0;
    std::int64_t aheadStart = 0;
  };

  int ZoneOf(std::uint64_t lba) const;
  Place LocateSerpentine(std::uint64_t relative, int zoneIndex) const;
  // The end of what the read-ahead holds at absolute time `at`.
  std::uint64_t FilledBy(std::int64_t at) const;
  // The absolute time at or after `at` when the start of `lba` comes under
  // the head.
  std::int64_t NextPassage(std::uint64_t lba, std::int64_t at) const;
  std::int64_t SlotOf(const Place& place) const;
  std::int64_t SlotStart(const ZoneLayout& zone, std::int64_t slot) const;
  std::int64_t PositioningUnits(const Place& target) const;
  std::int64_t Units(double seconds) const;

  std::vector<ZoneLayout> zones_;
  SeekProfile seek_;
  std::int64_t unitsPerTick_;
  std::int64_t headSwitchUnits_;
  double overheadSeconds_;
  double jitterSeconds_;
  std::int64_t phase_;
  JitterSource jitter_;
  HostHiccups hiccups_;
  std::int64_t missUnits_;
  std::int64_t hitUnits_;
  std::uint64_t segmentSectors_;
  std::int64_t bandCylinders_;
  int heads_;
  std::uint64_t sectorCount_;
  ReadAhead ahead_;
  std::int64_t cylinder_ = 0;
  int head_ = 0;
};

}  // namespace qv::sim
