// The surface profile: the transfer rate at places spread over the disk, the
// recording zones with their boundaries found down to a track, and the seek
// time against the distance, within a budget of drive time whatever the
// disk's size. Runs on a worker thread like the other runs and prints its
// own log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/enum_text.h"
#include "estimate/step_times.h"
#include "estimate/track_paces.h"
#include "probe/period_analysis.h"

namespace qv {

struct EstimationContext;

// How far the run has come: its share of the work done, the drive time it
// took so far and an estimate of what is left, in seconds.
struct ProfileProgress {
  double share = 0;
  double elapsedSeconds = 0;
  double leftSeconds = 0;
};

// "進捗  42%  経過 12 秒  残り約 17 秒"
std::string ProfileProgressText(const ProfileProgress& progress);

struct ProfileOptions {
  int points = 0;             // places of the rate curve; 0: as the budget allows
  std::int64_t fromByte = 0;  // the part of the disk profiled
  std::int64_t toByte = -1;   // -1: the end of the disk
  double budgetSeconds = 90;
  // Called on the worker between probes; may be empty.
  std::function<void(const ProfileProgress&)> progress;
  // Drive time by step into the record, for the benchmarks: the clock is
  // read more often then.
  bool timeSteps = false;
};

// One place of the rate curve.
struct ProfilePlace {
  std::int64_t offset = 0;  // bytes, aligned to the block
  double mbps = 0;          // 10^6 bytes per second; 0 when it failed
  ProbePeriod period;       // the track length and the revolution there
  bool exact = false;       // the track length pinned down to the sector
  // A sector where a track starts, when exact or with each head's length.
  std::int64_t trackStart = -1;
  // Each head's own track length, in the order met from trackStart on,
  // where they differ.
  std::vector<int> headSectorsPerTrack;
  // On a disk of blocks of more than a sector, heads whose lengths differ
  // by less than a block put the track starts where one length does: how
  // the reads within the tracks of a length pinned down ran.
  TrackPaces paces = TrackPaces::kOneLength;
  // Where they did not, each head's length from the paces, in the order
  // met from trackStart on; empty where they told none.
  std::vector<int> pacedHeads;
};

// Why a zone's table entry is as sure as it is.
enum class ZoneCertainty { kHigh, kMedium, kLow };

// What keeps a zone from the strongest certainty: one place measured in it
// only, a boundary that its crossings fit badly, that they fit as well a
// track away, or that was never pinned down (a place inside it that fits
// another length holds one never looked for), no place measured in it at all,
// heads whose tracks differ in length where no place inside pinned each
// head's down, so that no one length stands for them, or pinned each down
// to a block only, on a disk whose tracks may end inside a block, or whose
// order from head to head nothing tells; one length pinned down to the
// block whose tracks ran at paces of their own, or whose paces the noise
// hid, where heads may differ by less than a block; a place inside whose
// streaming rate its own track length and period belie.
enum class ZoneDoubt {
  kNone,
  kOnePlace,
  kLooseBoundary,
  kTrackOfBoundary,
  kOpenBoundary,
  kUnmeasured,
  kPerHeadTracks,
  kHeadsToTheBlock,
  kHeadOrder,
  kHeadsWithinBlock,
  kPacesUnread,
  kRateBelied
};

struct ProfileZone {
  std::int64_t firstBlock = 0;
  std::int64_t lastBlock = 0;
  int sectorsPerTrack = 0;  // 512-byte sectors; the heads' mean, rounded
  // Each head's own track length, head by head, where they differ.
  std::vector<int> headSectorsPerTrack;
  double rpm = 0;
  double mediaMBps = 0;     // (mean) track length x block x rpm / 60
  int places = 0;           // places measured inside it
  ZoneCertainty certainty = ZoneCertainty::kLow;
  ZoneDoubt doubt = ZoneDoubt::kNone;
};

// Distances count tracks of the range's mean track length (in sectors).
struct SeekPoint {
  double distanceTracks = 0;
  std::int64_t fromOffset = 0;  // bytes
  std::int64_t toOffset = 0;
  double seekMs = 0;
  // The standard error of seekMs from the reads that settled on its drop;
  // 0 where it was found by one search.
  double spreadMs = 0;
  // False where the zone of its track start is in doubt: the start, and
  // the wait taken out with it, may be anywhere.
  bool sure = true;
};

struct AccessPoint {
  double distanceTracks = 0;
  std::int64_t fromOffset = 0;
  std::int64_t toOffset = 0;
  double ms = 0;
};

// What the budget left out of the run, against what it planned: the places
// of the curve, boundaries whose bisection stopped short of a track, seek
// distances, random reads, and probes or reads stopped because they would
// have overrun it.
struct ProfileCuts {
  int placesPlanned = 0;
  int boundariesLeft = 0;
  int seekDistances = 0;
  int seekDistancesPlanned = 0;
  int randomReadsPlanned = 0;
  int readsStopped = 0;
};

// How consecutive tracks lie: cylinder by cylinder, each read head by head,
// or surface by surface across bands of cylinders; unknown where the seeks
// were not measured.
enum class TrackLayout { kUnknown, kCylinders, kSerpentine };

struct ProfileRecord {
  bool done = false;  // false: the drive could not be read at all
  int drive = -1;
  std::string description;
  std::uint32_t blockBytes = 512;  // the logical block of the zone table
  std::uint32_t readBytes = 512;   // the block that reads are aligned to
  std::int64_t fromByte = 0;
  std::int64_t toByte = 0;
  int points = 0;
  double budgetSeconds = 0;
  double driveSeconds = 0;  // drive time the whole run took
  std::vector<ProfilePlace> places;
  std::vector<ProfileZone> zones;
  double overheadMs = -1;  // the time before a read can start; -1 unknown
  std::vector<SeekPoint> seeks;
  std::vector<AccessPoint> accesses;
  ProfileCuts cuts;
  TrackLayout layout = TrackLayout::kUnknown;
  // Each head's own track length at the start of the range, where they
  // differ; empty otherwise.
  std::vector<int> headSectorsPerTrack;
  // Drive time by step, for the benchmarks: never reported.
  std::vector<StepSeconds> steps;
};

// True when the budget left out anything the run planned.
bool ProfileWasCut(const ProfileRecord& record);

EnumText TextOf(ZoneCertainty certainty);  // "high", "確実", ...
EnumText TextOf(ZoneDoubt doubt);
EnumText TextOf(TrackLayout layout);

// The part of the disk that `options` names, or why it cannot be: FROM < TO
// within a disk of `diskBytes`. Empty on success.
std::string CheckProfileRange(const ProfileOptions& options,
                              std::int64_t diskBytes);

// Runs on the context's m_selectedDrive and ends with WM_LOG_UPDATE lParam 1
// to m_notifyWindow; fills *record when it is not null.
void RunSurfaceProfile(EstimationContext& context, const ProfileOptions& options,
                       ProfileRecord* record);

}  // namespace qv
