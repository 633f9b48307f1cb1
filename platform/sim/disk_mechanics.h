// The rotating disk: where each sector lies and how long a read of it takes
// from the heads' current track.
//
// A read issued at virtual time t0 costs the host overhead, then a seek (or a
// head switch) to the target track, then the wait until the target sector's
// start comes under the head, then one sector's share of a revolution per
// sector read. The spindle angle at time t is (t / T + phase) mod 1; a sector
// starts at angle ((sector + skew) mod SPT) / SPT, where the skew adds up
// track by track within a zone. A read covers whole physical blocks, and the
// host sees its completion through HostCompletion. Angles are kept in whole units of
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
    int trackSectors = 0;  // the length of this track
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
    // Adaptive formatting only: where each head's track starts within a
    // cylinder, and its length.
    std::vector<std::int64_t> headFirst;
    std::vector<std::int64_t> headSectors;
  };

  // One read-ahead segment: sectors [lo, end) are held and it may grow up to
  // cap; the segment being filled (active_, while reading_) has read from
  // aheadLba_ on since aheadStart_ (absolute angle units), so its end is
  // FilledBy(now) instead.
  struct Segment {
    std::uint64_t lo = 0;
    std::uint64_t end = 0;
    std::uint64_t cap = 0;
    std::uint64_t lastUse = 0;
  };

  int ZoneOf(std::uint64_t lba) const;
  Place LocateSerpentine(std::uint64_t relative, int zoneIndex) const;
  // The end of what the read-ahead holds at absolute time `at`.
  std::uint64_t FilledBy(std::int64_t at) const;
  // The units from the end of the track of `last`, read from there on, until
  // the first sector of `next`, the track after it, comes under the heads.
  std::int64_t SwitchWait(const Place& last, const Place& next) const;
  // The first absolute time at which the read-ahead holds `lba` - 1.
  std::int64_t FilledAt(std::uint64_t lba) const;
  // The units of the elapsed time when the cache answers [lo, hi), or -1 for
  // a miss; moves the segments on.
  std::int64_t FromCache(std::uint64_t lo, std::uint64_t hi,
                         std::int64_t issued, std::int64_t elapsed);
  void StopReadAhead(std::int64_t at);
  void StartReadAhead(std::uint64_t lba, std::int64_t at);
  // The absolute time at or after `at` when the start of `lba` comes under
  // the head.
  std::int64_t NextPassage(std::uint64_t lba, std::int64_t at) const;
  // The units from absolute time `at` until a sector passes that lies `ahead`
  // of the steady angle (any sign; taken within one turn).
  std::int64_t WaitUnits(std::int64_t ahead, std::int64_t at) const;
  // The spindle's angle ahead of steady rotation at absolute time `at`.
  std::int64_t Wobble(std::int64_t at) const;
  std::int64_t SlotOf(const Place& place) const;
  std::int64_t PositioningUnits(const Place& target) const;
  std::int64_t Units(double seconds) const;
  std::int64_t Finish(std::int64_t now, std::int64_t elapsed);

  std::vector<ZoneLayout> zones_;
  SeekProfile seek_;
  std::int64_t unitsPerTick_;
  std::int64_t headSwitchUnits_;
  double overheadSeconds_;
  double jitterSeconds_;
  std::int64_t phase_;
  JitterSource jitter_;
  HostHiccups hiccups_;
  HostCompletion completion_;
  std::int64_t missUnits_;
  std::int64_t hitUnits_;
  std::uint64_t segmentSectors_;
  ReadAheadPolicy policy_;
  std::uint64_t blockSectors_;
  double wobbleUnits_;
  double wobbleRadiansPerUnit_;
  std::int64_t bandCylinders_;
  int heads_;
  std::uint64_t sectorCount_;
  std::vector<Segment> segments_;
  std::size_t active_ = 0;
  bool reading_ = false;
  std::uint64_t aheadLba_ = 0;
  std::int64_t aheadStart_ = 0;
  std::uint64_t uses_ = 0;
  std::int64_t cylinder_ = 0;
  int head_ = 0;
};

}  // namespace qv::sim
