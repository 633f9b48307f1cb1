/*
 * Checks a drive description and derives from it what a simulation needs: sector counts, skews,
 * reported fields, streaming rates, seek times and an expected access time. CheckDriveModel
 * belongs first, because the other functions divide and index by fields it has bounded and do not
 * check them again. Rotation times go through TrueRpm, and SeekProfile holds the seek curve that
 * SeekSeconds and PredictAccessTime evaluate. No function here changes the model.
 */
#include "platform/sim/drive_model.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/number_range.h"

namespace qv::sim {

namespace {

// Together with the head and track limits this bounds a disk at 1e8 x 255 x 1e6 = 2.55e16 sectors,
// so the 64-bit count cannot wrap before it is compared with kMaxSectors.
constexpr std::int64_t kMaxCylinders = 100000000;
constexpr int kMaxSectorsPerTrack = 1000000;
constexpr int kMaxHeads = 255;
// Hard disks spin from 3600 to 15000 rpm; the range leaves room on both
// sides and keeps a whole simulated run within hours of virtual time.
constexpr double kMinRpm = 1000;
constexpr double kMaxRpm = 30000;
// Sector counts up to 2^48 keep every byte offset far inside 63 bits.
constexpr std::uint64_t kMaxSectors = std::uint64_t{1} << 48;
// Keeps every time in the mechanics' integer units far from overflowing.
constexpr double kLongestMs = 10000;
// The access-time prediction integrates over this many equal slices of the
// drawn range.
constexpr int kPredictionSlices = 400;

double RevolutionSeconds(const DriveModel& model) {
  return 60.0 / TrueRpm(model);
}

// The switch in whole sectors plus one, within one track.
int DerivedSkew(const DriveModel& model, int zone, double switchMs) {
  const int perTrack = model.zones[zone].sectorsPerTrack;
  // At 7200 rpm and 1000 sectors per track a sector lasts 8.33 us, so a 1 ms switch spans 120
  // sectors and the skew is 121.
  const double sectorSeconds = RevolutionSeconds(model) / perTrack;
  // The small allowance keeps a switch of exactly n sectors at n.
  const double sectors = std::ceil(switchMs * 0.001 / sectorSeconds - 1e-9) + 1;
  // A switch longer than a turn keeps only its part beyond whole turns, which leaves the skew
  // below the track length.
  return static_cast<int>(std::fmod(sectors, perTrack));
}

bool Finite(double x) { return std::isfinite(x); }

bool PlausibleMs(double ms) { return Finite(ms) && ms >= 0 && ms <= kLongestMs; }

bool UsableBlockLength(std::uint32_t bytes) {
  return bytes >= 512 && bytes <= 65536 && (bytes & (bytes - 1)) == 0;
}

std::string CheckSeek(const DriveModel& model) {
  const SeekCurve& s = model.seek;
  if (!PlausibleMs(s.trackToTrackMs) || !PlausibleMs(s.kneeMs) ||
      !PlausibleMs(s.fullStrokeMs) || s.kneeMs < s.trackToTrackMs ||
      s.fullStrokeMs < s.kneeMs) {
    return "seek times must satisfy 0 <= trackToTrackMs <= kneeMs <= "
           "fullStrokeMs <= 10000";
  }
  // SeekProfile divides by sqrt(knee) - 1 and by the stroke left beyond the knee; these bounds
  // keep both above zero.
  if (s.kneeCylinders < 2 || s.kneeCylinders >= TotalCylinders(model) - 1) {
    return "seek kneeCylinders must lie between 2 and the stroke";
  }
  return {};
}

std::string CheckZones(const DriveModel& model) {
  if (model.heads < 1 || model.heads > kMaxHeads) return "heads out of range";
  if (model.zones.empty()) return "a rotating drive needs zones";
  std::int64_t cylinders = 0;
  for (const Zone& z : model.zones) {
    if (z.cylinders < 1 || z.cylinders > kMaxCylinders) {
      return "zone cylinders out of range";
    }
    if (z.sectorsPerTrack < 1 || z.sectorsPerTrack > kMaxSectorsPerTrack) {
      return "zone sectorsPerTrack out of range";
    }
    if (!z.headSectorsPerTrack.empty()) {
      if (static_cast<int>(z.headSectorsPerTrack.size()) != model.heads) {
        return "headSectorsPerTrack needs one track length per head";
      }
      if (model.harder.serpentineCylinders > 0) {
        return "headSectorsPerTrack does not go with a serpentine layout";
      }
    }
    // Only a stated physical block binds the track lengths.
    const int perBlock = static_cast<int>(model.physicalBlockBytes / 512);
    for (int head = 0; head < model.heads; ++head) {
      const int length = TrackSectors(z, head);
      if (length < 1 || length > kMaxSectorsPerTrack) {
        return "zone sectorsPerTrack out of range";
      }
      // A model that states no block gives perBlock 0 and one of 512 bytes gives 1; neither
      // restricts the tracks. With 4096 bytes each length must be a multiple of 8.
      if (perBlock > 1 && length % perBlock != 0) {
        return "every track must hold whole physical blocks";
      }
      // A head's own track may be shorter than the zone's nominal one, so skews are held below
      // both lengths.
      for (const std::optional<int>& skew : {z.trackSkew, z.cylinderSkew}) {
        if (skew && *skew >= length) {
          return "a skew must lie between 0 and sectorsPerTrack - 1";
        }
      }
    }
    for (const std::optional<int>& skew : {z.trackSkew, z.cylinderSkew}) {
      if (skew && (*skew < 0 || *skew >= z.sectorsPerTrack)) {
        return "a skew must lie between 0 and sectorsPerTrack - 1";
      }
    }
    cylinders += z.cylinders;
    if (cylinders > kMaxCylinders) return "too many cylinders";
  }
  if (!PlausibleMs(model.headSwitchMs)) {
    return "headSwitchMs must lie between 0 and 10000";
  }
  return CheckSeek(model);
}

// Where the sector at `lba` lies, as a cylinder position with fractions
// (continuous across the zone), and its zone's sectors per track.
struct Radius {
  double cylinder;
  int sectorsPerTrack;
};

// Walks the zones from the first and places the address by proportion in the one that contains it.
// The last zone also takes addresses at or past its end, so the sector count itself, which
// PredictAccessTime can ask for as its upper edge, still maps to a position.
Radius RadiusOf(const DriveModel& model, double lba) {
  double zoneLba = 0;
  double firstCylinder = 0;
  for (const Zone& z : model.zones) {
    const double perCylinder = static_cast<double>(CylinderSectors(model, z));
    const double zoneSectors = perCylinder * static_cast<double>(z.cylinders);
    if (lba < zoneLba + zoneSectors || &z == &model.zones.back()) {
      return {firstCylinder + (lba - zoneLba) / perCylinder, z.sectorsPerTrack};
    }
    zoneLba += zoneSectors;
    firstCylinder += static_cast<double>(z.cylinders);
  }
  return {0, 1};
}

}  // namespace

// Returns the first problem found, or an empty string for a usable model. Fields that belong to
// the other kind of drive, such as `sectors` on a rotating one, go unchecked.
std::string CheckDriveModel(const DriveModel& model) {
  if (!Finite(model.rpm) || (model.rpm != 0 && (model.rpm < kMinRpm || model.rpm > kMaxRpm))) {
    return RangeProblem("rpm (0 for a device without rotation)", model.rpm, kMinRpm, kMaxRpm);
  }
  if (!UsableBlockLength(model.logicalBlockBytes)) {
    return "logicalBlockBytes must be a power of two from 512 to 65536";
  }
  if (model.physicalBlockBytes != 0 &&
      (!UsableBlockLength(model.physicalBlockBytes) ||
       model.physicalBlockBytes < model.logicalBlockBytes)) {
    return "physicalBlockBytes must be a power of two from logicalBlockBytes "
           "to 65536";
  }
  if (model.unitAttentions < 0 || model.unitAttentions > 255) {
    return "unitAttentions must lie between 0 and 255";
  }
  if (!PlausibleMs(model.overheadUs * 0.001) ||
      !PlausibleMs(model.overheadJitterUs * 0.001)) {
    return "overheadUs and overheadJitterUs must lie between 0 and 1e7";
  }
  if (const char* harder = CheckHarderDrive(model.harder); *harder != '\0') {
    return harder;
  }
  if (!IsRotating(model)) {
    if (model.sectors < 1) return "a drive without rotation needs sectors";
    if (model.sectors > kMaxSectors) {
      return RangeProblem("sectors", model.sectors, std::uint64_t{1}, kMaxSectors);
    }
    if (!PlausibleMs(model.latencyUs * 0.001)) {
      return "latencyUs must lie between 0 and 1e7";
    }
    return {};
  }
  const std::string zones = CheckZones(model);
  if (!zones.empty()) return zones;
  if (SectorCount(model) > kMaxSectors) {
    return "the zones hold more than 2^48 sectors";
  }
  return {};
}

std::uint32_t PhysicalBlockBytes(const DriveModel& model) {
  return model.physicalBlockBytes != 0 ? model.physicalBlockBytes
                                       : model.logicalBlockBytes;
}

int TrackSectors(const Zone& zone, int head) {
  return zone.headSectorsPerTrack.empty()
             ? zone.sectorsPerTrack
             : zone.headSectorsPerTrack[static_cast<std::size_t>(head)];
}

std::int64_t CylinderSectors(const DriveModel& model, const Zone& zone) {
  std::int64_t sectors = 0;
  for (int head = 0; head < model.heads; ++head) sectors += TrackSectors(zone, head);
  return sectors;
}

std::uint64_t SectorCount(const DriveModel& model) {
  if (!IsRotating(model)) return model.sectors;
  std::uint64_t sectors = 0;
  for (const Zone& z : model.zones) {
    sectors += static_cast<std::uint64_t>(z.cylinders) *
               static_cast<std::uint64_t>(CylinderSectors(model, z));
  }
  return sectors;
}

// A stated address wins over the computed one. Otherwise 8000 sectors in 4096-byte blocks make
// 1000 blocks and the answer is 999; a drive smaller than one block gives 0 instead of wrapping.
std::uint64_t ReportedLastBlock(const DriveModel& model) {
  if (model.lastBlockAddress) return *model.lastBlockAddress;
  const std::uint64_t blocks =
      SectorCount(model) / (model.logicalBlockBytes / 512);
  return blocks > 0 ? blocks - 1 : 0;
}

RotationReport RotationReportOf(const DriveModel& model) {
  if (model.rotationReport) return *model.rotationReport;
  if (!IsRotating(model)) return {1, 1, false};
  const long long rpm = std::llround(TrueRpm(model));
  // In this field 1 means no rotation and 0 that the rate is not reported. A speed outside 1025 to
  // 65534, such as 1000 rpm, has no code and becomes 0.
  const std::uint16_t code =
      rpm >= 0x0401 && rpm <= 0xFFFE ? static_cast<std::uint16_t>(rpm) : 0;
  return {code, code, true};
}

// Rounds to hundredths of a revolution per minute, as DiskMechanics does for its units per tick,
// so the rates and skews here agree with the simulated spindle. 5399.996 becomes 5400.
double TrueRpm(const DriveModel& model) {
  return static_cast<double>(std::llround(model.rpm * 100)) / 100;
}

std::int64_t TotalCylinders(const DriveModel& model) {
  std::int64_t cylinders = 0;
  for (const Zone& z : model.zones) cylinders += z.cylinders;
  return cylinders;
}

double OuterMediaRate(const DriveModel& model) {
  if (!IsRotating(model)) return 0;
  return model.zones.front().sectorsPerTrack * 512.0 / RevolutionSeconds(model);
}

double InnerMediaRate(const DriveModel& model) {
  if (!IsRotating(model)) return 0;
  return model.zones.back().sectorsPerTrack * 512.0 / RevolutionSeconds(model);
}

int TrackSkew(const DriveModel& model, int zone) {
  const Zone& z = model.zones[zone];
  if (z.trackSkew) return *z.trackSkew;
  return DerivedSkew(model, zone, model.headSwitchMs);
}

int CylinderSkew(const DriveModel& model, int zone) {
  const Zone& z = model.zones[zone];
  if (z.cylinderSkew) return *z.cylinderSkew;
  return DerivedSkew(model, zone, model.seek.trackToTrackMs);
}

// The media rate lowered by the time lost to skew, the stretch the platter turns through between
// tracks without transferring data.
double StreamingRate(const DriveModel& model, int zone) {
  if (!IsRotating(model)) return 0;
  const Zone& z = model.zones[zone];
  const double spt = z.sectorsPerTrack;
  if (!z.headSectorsPerTrack.empty()) {
    // A cylinder's tracks one a turn each, and the skews' angles between
    // them, shares of a turn of the zone's sectors.
    const double turns =
        model.heads +
        ((model.heads - 1) * TrackSkew(model, zone) + CylinderSkew(model, zone)) / spt;
    return static_cast<double>(CylinderSectors(model, z)) * 512.0 /
           (RevolutionSeconds(model) * turns);
  }
  // Written serpentine, a band's surface steps cylinder by cylinder and
  // switches heads once at its end.
  const std::int64_t band = std::min(model.harder.serpentineCylinders, z.cylinders);
  // With skews of 100 per head switch and 200 per cylinder step, bands of 10 cylinders average (9
  // x 200 + 100) / 10 = 190, while two heads in cylinder order average 150.
  const double meanSkew =
      band > 0 ? ((band - 1) * CylinderSkew(model, zone) + TrackSkew(model, zone)) /
                     static_cast<double>(band)
               : ((model.heads - 1) * TrackSkew(model, zone) + CylinderSkew(model, zone)) /
                     static_cast<double>(model.heads);
  return spt * 512.0 / RevolutionSeconds(model) * spt / (spt + meanSkew);
}

// The curve has two pieces that meet at the knee: a square root through the track-to-track time at
// distance 1 and the knee time, then a line reaching the full-stroke time at the longest distance.
// Times of 1 ms and 4 ms with a knee at 400 cylinders give a factor of 3 / 19 = 0.158 ms.
SeekProfile::SeekProfile(const DriveModel& model)
    : trackToTrack_(model.seek.trackToTrackMs * 0.001),
      knee_(static_cast<double>(model.seek.kneeCylinders)),
      kneeSeconds_(model.seek.kneeMs * 0.001),
      sqrtFactor_((kneeSeconds_ - trackToTrack_) / (std::sqrt(knee_) - 1)),
      slope_((model.seek.fullStrokeMs * 0.001 - kneeSeconds_) /
             (static_cast<double>(TotalCylinders(model) - 1) - knee_)) {}

double SeekProfile::Seconds(double distance) const {
  if (distance <= 0) return 0;
  // Fractions of a cylinder arise in PredictAccessTime, whose slices can be narrower than a
  // cylinder; scaling joins the curve to 0 without a jump.
  if (distance < 1) return trackToTrack_ * distance;
  if (distance <= knee_) {
    return trackToTrack_ + sqrtFactor_ * (std::sqrt(distance) - 1);
  }
  return kneeSeconds_ + slope_ * (distance - knee_);
}

double SeekSeconds(const DriveModel& model, std::int64_t distance) {
  return SeekProfile(model).Seconds(static_cast<double>(distance));
}

// Averages over two independent uniform positions in the first `percent` of the disk: mean seek,
// half a turn of waiting, one sector's transfer and the overhead. Jitter is symmetric around zero
// and is left out, as are HostCompletion's delays and read-ahead hits.
double PredictAccessTime(const DriveModel& model, int percent) {
  const HarderDrive& h = model.harder;
  // A hiccup adds its probability times the middle of its range: a share of 0.01 from 100 to 300
  // us adds 2 us on average.
  const double overhead =
      model.overheadUs * 1e-6 +
      h.hiccupShare * (h.hiccupMinUs + h.hiccupMaxUs) * 0.5e-6 +
      (IsRotating(model) ? h.missOverheadUs * 1e-6 : 0);
  if (!IsRotating(model)) return model.latencyUs * 1e-6 + overhead;
  const SeekProfile profile(model);
  const double range = static_cast<double>(
      SectorCount(model) * static_cast<std::uint64_t>(percent) / 100);
  const double slice = range / kPredictionSlices;
  std::vector<Radius> radii;
  radii.reserve(kPredictionSlices + 1);
  for (int i = 0; i <= kPredictionSlices; ++i) {
    radii.push_back(RadiusOf(model, i * slice));
  }
  // Each slice stands for its middle; two draws from the same slice lie a
  // third of its width apart on average.
  std::vector<double> middle(kPredictionSlices);
  double transfer = 0;
  double seek = 0;
  for (int i = 0; i < kPredictionSlices; ++i) {
    middle[i] = (radii[i].cylinder + radii[i + 1].cylinder) / 2;
    transfer += RevolutionSeconds(model) / radii[i].sectorsPerTrack;
    // Pairs within one slice count once here, and the loop below counts each mixed pair twice for
    // its two orders: 400 + 2 x 79800 = 160000, the divisor.
    seek += profile.Seconds((radii[i + 1].cylinder - radii[i].cylinder) / 3);
  }
  for (int i = 0; i < kPredictionSlices; ++i) {
    for (int j = i + 1; j < kPredictionSlices; ++j) {
      seek += 2 * profile.Seconds(std::fabs(middle[i] - middle[j]));
    }
  }
  const double pairs = static_cast<double>(kPredictionSlices) * kPredictionSlices;
  return seek / pairs + RevolutionSeconds(model) / 2 +
         transfer / kPredictionSlices + overhead;
}

}  // namespace qv::sim
