// What a simulated drive is made of: a zoned hard disk with heads, skewed
// tracks, a seek curve and a host path with per-command overhead, or a device
// without rotation whose every read costs the same small latency. A plain
// value; the functions below derive what tests compare measurements with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/harder_drive.h"
#include "platform/storage_descriptor.h"

namespace qv::sim {

// One recording zone: `cylinders` consecutive cylinders whose tracks all hold
// `sectorsPerTrack` sectors. Zones follow each other from the start of the
// disk (outer edge) to its end (inner edge).
struct Zone {
  std::int64_t cylinders = 0;
  int sectorsPerTrack = 0;
  // Angular offset in sectors of a track's first sector against the end of
  // the track before it, after a head switch (trackSkew) or a step to the
  // next cylinder (cylinderSkew). Absent: just enough for the switch, so that
  // a sequential read keeps streaming (see TrackSkew, CylinderSkew).
  std::optional<int> trackSkew;
  std::optional<int> cylinderSkew;
  // Adaptive formatting: each head's own track length in this zone, one per
  // head; empty: every head's tracks hold sectorsPerTrack, which otherwise
  // stands for the zone in the model functions' rates.
  std::vector<int> headSectorsPerTrack;
};

// Seek time over a distance of d cylinders: a + b * sqrt(d) from one cylinder
// up to kneeCylinders (trackToTrackMs at 1, kneeMs at the knee), then linear
// up to fullStrokeMs over the whole stroke. Includes settling.
struct SeekCurve {
  double trackToTrackMs = 1.0;
  std::int64_t kneeCylinders = 2;
  double kneeMs = 1.0;
  double fullStrokeMs = 1.0;
};

// What the drive answers when asked for its own rotation rate, command by
// command; an absent answer is a command the drive (or its bridge) refuses.
// The rates use the MEDIUM ROTATION RATE coding: 0 not reported, 1
// non-rotating, 0401h-FFFEh rpm, any other value reserved.
struct RotationReport {
  std::optional<std::uint16_t> vpdPage;      // INQUIRY VPD B1h
  std::optional<std::uint16_t> ataIdentify;  // IDENTIFY DEVICE word 217
  std::optional<bool> seekPenalty;           // the seek-penalty property
  // Word 217 in the ATA Information page (89h) of a translating bridge;
  // never derived from the rpm.
  std::optional<std::uint16_t> ataInformation = std::nullopt;
};

// How a bridge between the host and the drive behaves towards commands.
struct BridgeBehaviour {
  // A command it does not know (or a page it lacks) is never answered: the
  // host's timeout ends it, in virtual time.
  bool hangsOnUnknownCommands = false;
  // ATA PASS-THROUGH ends in CHECK CONDITION, RECOVERED ERROR, with the ATA
  // registers in a status descriptor, and reports nothing transferred,
  // though the data came.
  bool ataRegistersInSense = false;
};

struct DriveModel {
  std::string name;
  std::string description;
  // Spindle speed; 0 makes a device without rotation (flat latency). The
  // mechanics spin at TrueRpm(): rpm in steps of 0.01.
  double rpm = 0;

  // Rotating devices. Within a cylinder the heads are read in order 0..heads-1.
  int heads = 1;
  std::vector<Zone> zones;
  double headSwitchMs = 1.0;
  SeekCurve seek;

  // Devices without rotation: size and the latency of every read.
  std::uint64_t sectors = 0;
  double latencyUs = 0;

  // The host path, for both kinds: every command costs overheadUs plus a
  // uniform jitter in [-overheadJitterUs, +overheadJitterUs], never below 0.
  double overheadUs = 30;
  double overheadJitterUs = 10;
  // Seeds the jitter and the spindle's angle at virtual time 0.
  std::uint64_t seed = 1;

  // The length of a logical block: every read is a whole number of them at
  // an offset aligned to one. A power of two from 512 to 65536; the
  // mechanics still count 512-byte sectors.
  std::uint32_t logicalBlockBytes = 512;
  // The physical block behind the logical ones (0: the logical block): a
  // read is complete only once every physical block it touches has passed
  // under the head, and every track holds whole physical blocks.
  std::uint32_t physicalBlockBytes = 0;

  // What READ CAPACITY(16) reports as the last logical block address, and
  // READ CAPACITY(10) capped at 0xFFFFFFFF; absent: the last whole block.
  // Reads stop at the real end either way.
  std::optional<std::uint64_t> lastBlockAddress;

  BridgeBehaviour bridge;

  // Commands but INQUIRY that complete with UNIT ATTENTION (power on or
  // reset) before the drive answers them, as after a reset.
  int unitAttentions = 0;

  // The drive list's view of the device; rawDescriptor, when present, is
  // answered verbatim instead of the descriptor built from identity.
  StorageIdentity identity;
  std::optional<std::vector<std::uint8_t>> rawDescriptor;

  // Cache, drive overhead, hiccups and layout; all off by default.
  HarderDrive harder;

  // The drive's own word on its rotation; absent: RotationReportOf().
  std::optional<RotationReport> rotationReport;
};

inline bool IsRotating(const DriveModel& model) { return model.rpm > 0; }

// Empty when the model can be simulated, else what is wrong with it.
std::string CheckDriveModel(const DriveModel& model);

// The physical block length in effect (the logical one when not set).
std::uint32_t PhysicalBlockBytes(const DriveModel& model);

// The sectors of one track of head `head` in zone `zone`, and of a whole
// cylinder of that zone.
int TrackSectors(const Zone& zone, int head);
std::int64_t CylinderSectors(const DriveModel& model, const Zone& zone);

// The readable size in 512-byte sectors.
std::uint64_t SectorCount(const DriveModel& model);
// The last logical block address that READ CAPACITY(16) answers.
std::uint64_t ReportedLastBlock(const DriveModel& model);

// The model's rotation report: its own, or else every command answered
// with the rpm rounded to whole turns (not reported outside 0401h-FFFEh)
// and a seek penalty; without rotation non-rotating and no seek penalty.
RotationReport RotationReportOf(const DriveModel& model);

// The speed the mechanics really spin at (0 without rotation).
double TrueRpm(const DriveModel& model);
std::int64_t TotalCylinders(const DriveModel& model);

// Bytes per second passing under the head in the first and in the last zone
// (sectorsPerTrack x 512 per revolution); 0 without rotation.
double OuterMediaRate(const DriveModel& model);
double InnerMediaRate(const DriveModel& model);

// The skews in effect for zone `zone` (stored, or derived from the switch
// times: the switch plus one sector, rounded up to whole sectors).
int TrackSkew(const DriveModel& model, int zone);
int CylinderSkew(const DriveModel& model, int zone);

// Bytes per second that a long sequential read gets from zone `zone`: the
// zone's media rate (its heads' mean where each has a length of its own),
// every track also costing the skew that lets the heads switch; 0 without
// rotation.
double StreamingRate(const DriveModel& model, int zone);

// The seek curve of a model, ready to evaluate. Distances may have
// fractions; below one cylinder the time runs linearly from 0 to the
// track-to-track time.
class SeekProfile {
 public:
  explicit SeekProfile(const DriveModel& model);
  double Seconds(double distance) const;

 private:
  double trackToTrack_;
  double knee_;
  double kneeSeconds_;
  double sqrtFactor_;
  double slope_;
};

// Seek time in seconds over `distance` cylinders (0 for 0).
double SeekSeconds(const DriveModel& model, std::int64_t distance);

// Mean time in seconds of a random one-sector read over the first `percent`
// (1 to 100) of the disk, as the access-time probe draws them: mean seek
// between two uniformly drawn sectors + half a revolution + one sector's
// transfer + the mean overhead; for a device without rotation its latency +
// overhead.
double PredictAccessTime(const DriveModel& model, int percent);

}  // namespace qv::sim
