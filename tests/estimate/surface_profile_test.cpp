// The surface profile on simulated drives: the zone table against the
// model, the budget's hold on the run, and what it does with no disk to read.
#include "estimate/surface_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "estimate/estimation_context.h"
#include "platform/sim/disk_mechanics.h"
#include "platform/sim/drive_presets.h"
#include "platform/sim/simulated_platform.h"
#include "tests/support/platform_override.h"

namespace qv {
namespace {

// Three zones of a small 7200 rpm disk.
sim::DriveModel SmallDisk() {
  sim::DriveModel m = *sim::FindPreset("7200");
  m.zones.clear();
  for (const auto& [cylinders, spt] : {std::pair{3000, 2000}, {2000, 1800}, {3000, 1500}}) {
    sim::Zone zone;
    zone.cylinders = cylinders;
    zone.sectorsPerTrack = spt;
    m.zones.push_back(zone);
  }
  m.seek = {1.0, 2000, 5.0, 12.0};
  return m;
}

ProfileRecord Profile(const sim::DriveModel& model, ProfileOptions options,
                      EstimationContext& context, double* driveSeconds = nullptr) {
  sim::SimulatedPlatform machine;
  machine.AddDrive(0, model);
  PlatformOverride use(machine);
  context.m_selectedDrive = 0;
  ProfileRecord r;
  RunSurfaceProfile(context, options, &r);
  if (driveSeconds != nullptr) {
    *driveSeconds = static_cast<double>(machine.VirtualTime()) / sim::kTicksPerSecond;
  }
  return r;
}

// The drive's own seek time between the two ends of a measured seek.
double ModelSeekMs(const sim::DriveModel& m, const sim::DiskMechanics& mechanics,
                   const SeekPoint& s) {
  const auto from = mechanics.Locate(static_cast<std::uint64_t>(s.fromOffset / 512));
  const auto to = mechanics.Locate(static_cast<std::uint64_t>(s.toOffset / 512));
  return sim::SeekSeconds(m, std::llabs(from.cylinder - to.cylinder)) * 1000;
}

// Expects every seek called sure, beyond the next track, within `share` of
// the drive's own seek time; returns how many there were.
int SureSeeksNearTheModel(const sim::DriveModel& m, const ProfileRecord& r, double share) {
  const sim::DiskMechanics mechanics(m);
  int sure = 0;
  for (const SeekPoint& s : r.seeks) {
    if (!s.sure || s.distanceTracks <= 1.5) continue;
    ++sure;
    const double model = ModelSeekMs(m, mechanics, s);
    EXPECT_NEAR(s.seekMs, model, share * model) << s.distanceTracks;
  }
  return sure;
}

// A preset behind a host path of `overheadUs` per command.
sim::DriveModel BehindAHost(const char* preset, double overheadUs, double jitterUs) {
  sim::DriveModel m = *sim::FindPreset(preset);
  m.overheadUs = overheadUs;
  m.overheadJitterUs = jitterUs;
  return m;
}

TEST(SurfaceProfile, FindsEveryZoneWithItsLengthAndBoundary) {
  EstimationContext context;
  ProfileOptions options;
  options.points = 12;
  int shown = 0;
  double lastShare = -1;
  options.progress = [&](const ProfileProgress& p) {
    EXPECT_GE(p.share, lastShare);
    lastShare = p.share;
    ++shown;
  };
  const ProfileRecord r = Profile(SmallDisk(), options, context);
  ASSERT_TRUE(r.done);
  ASSERT_EQ(r.zones.size(), 3u);
  const std::int64_t starts[] = {0, 3000LL * 2 * 2000, 3000LL * 2 * 2000 + 2000LL * 2 * 1800};
  const int lengths[] = {2000, 1800, 1500};
  for (int z = 0; z < 3; ++z) {
    EXPECT_EQ(r.zones[z].sectorsPerTrack, lengths[z]);
    EXPECT_LE(std::llabs(r.zones[z].firstBlock - starts[z]), lengths[z]) << z;
    EXPECT_NEAR(r.zones[z].mediaMBps, lengths[z] * 512.0 * 120 / 1e6,
                0.01 * r.zones[z].mediaMBps);
  }
  EXPECT_EQ(r.zones.back().lastBlock, 3000LL * 2 * 2000 + 2000LL * 2 * 1800 +
                                          3000LL * 2 * 1500 - 1);
  EXPECT_EQ(r.places.size(), 12u);
  EXPECT_FALSE(r.seeks.empty());
  EXPECT_FALSE(r.accesses.empty());
  EXPECT_GT(shown, 10);
  EXPECT_DOUBLE_EQ(lastShare, 1.0);
  EXPECT_NE(context.m_resultText.find("====== 表面の様子"), std::string::npos);
}

// Few places: a zone that only one of them lies in is known from that
// place's length alone, which no second place bears out: fairly sure at
// most, however well its boundaries fit.
TEST(SurfaceProfile, NoZoneThatOnlyOnePlaceMeasuredIsCalledSure) {
  for (const int points : {4, 5}) {
    EstimationContext context;
    ProfileOptions options;
    options.points = points;
    const ProfileRecord r = Profile(SmallDisk(), options, context);
    ASSERT_TRUE(r.done) << points;
    int alone = 0;
    for (const ProfileZone& z : r.zones) {
      if (z.places >= 2) continue;
      ++alone;
      EXPECT_NE(z.certainty, ZoneCertainty::kHigh) << points << " " << z.sectorsPerTrack;
    }
    ASSERT_GT(alone, 0) << points;
  }
}

// Tracks of 1953 sectors in blocks of 8: the reads of the rate hold a few
// sectors over whole tracks, which next to a track start cost a switch.
TEST(SurfaceProfile, TheRateOnTracksOfNoWholeBlocksIsTheStreamingRate) {
  const sim::DriveModel& m = *sim::FindPreset("7200_8tb");
  const std::int64_t disk = static_cast<std::int64_t>(sim::SectorCount(m)) * 512;
  EstimationContext context;
  ProfileOptions options;
  options.points = 30;
  options.fromByte = (disk - disk / 10000) / 4096 * 4096;
  const ProfileRecord r = Profile(m, options, context);
  const double streaming = sim::StreamingRate(m, static_cast<int>(m.zones.size()) - 1) / 1e6;
  ASSERT_EQ(r.places.size(), 30u);
  for (const ProfilePlace& p : r.places) {
    EXPECT_NEAR(p.mbps, streaming, 0.01 * streaming) << p.offset;
  }
}

// Each head's tracks stream at their own length's rate: a place's rate is
// the cylinder's, every head alike, wherever the place lies.
TEST(SurfaceProfile, TheRateOfHeadsOfTheirOwnLengthsIsTheStreamingRate) {
  sim::DriveModel m = *sim::FindPreset("7200");
  m.heads = 6;
  m.zones.resize(2);
  m.zones[0].headSectorsPerTrack = {2279, 2230, 2188, 2150, 2105, 2061};
  m.zones[1].headSectorsPerTrack = {1800, 1760, 1710, 1690, 1652, 1611};
  for (sim::Zone& z : m.zones) {
    z.cylinders = 15000;
    z.sectorsPerTrack = z.headSectorsPerTrack[0];
  }
  m.sectors = 0;
  const std::int64_t boundary = 15000LL * 13013;
  EstimationContext context;
  ProfileOptions options;
  options.points = 8;
  const ProfileRecord r = Profile(m, options, context);
  ASSERT_EQ(r.places.size(), 8u);
  for (const ProfilePlace& p : r.places) {
    const std::int64_t first = p.offset / 512;
    const int z = first < boundary ? 0 : 1;
    if (z == 0 && first + 5 * 2279 >= boundary) continue;
    const double streaming = sim::StreamingRate(m, z) / 1e6;
    EXPECT_NEAR(p.mbps, streaming, 0.01 * streaming) << p.offset;
  }
}

// A 15000 rpm disk of 100 small zones whose lengths differ by a few
// sectors, and the first block of each zone and of the one past the last.
sim::DriveModel SmallZonesDisk(std::vector<std::int64_t>* starts) {
  sim::DriveModel m = *sim::FindPreset("10000");
  m.rpm = 15000;
  m.heads = 6;
  m.headSwitchMs = 0.6;
  m.seek = {0.6, 8000, 2.4, 6.5};
  m.overheadUs = 25;
  m.overheadJitterUs = 8;
  m.zones.clear();
  *starts = {0};
  for (int z = 0; z < 100; ++z) {
    sim::Zone zone;
    zone.cylinders = 600;
    zone.sectorsPerTrack = static_cast<int>(std::lround(1562 - z * 625.0 / 99));
    m.zones.push_back(zone);
    starts->push_back(starts->back() + 600LL * 6 * zone.sectorsPerTrack);
  }
  m.sectors = 0;
  return m;
}

// Some boundaries fit the crossings only in part, some fit as well a track
// away. A zone called sure must have both ends within a track.
TEST(SurfaceProfile, NoZoneWithABoundaryOffIsCalledSure) {
  std::vector<std::int64_t> starts;
  const sim::DriveModel m = SmallZonesDisk(&starts);
  EstimationContext context;
  const ProfileRecord r = Profile(m, ProfileOptions{}, context);
  ASSERT_TRUE(r.done);
  const auto within = [&](std::int64_t block) {
    for (std::size_t z = 1; z + 1 < starts.size(); ++z) {
      if (std::llabs(block - starts[z]) <= m.zones[z].sectorsPerTrack) return true;
    }
    return false;
  };
  int sure = 0;
  for (std::size_t i = 0; i < r.zones.size(); ++i) {
    const ProfileZone& z = r.zones[i];
    if (z.certainty == ZoneCertainty::kLow) {
      EXPECT_NE(z.doubt, ZoneDoubt::kNone);
      continue;
    }
    ++sure;
    EXPECT_TRUE(i == 0 || within(z.firstBlock)) << z.firstBlock;
    EXPECT_TRUE(i + 1 == r.zones.size() || within(z.lastBlock + 1)) << z.lastBlock;
  }
  EXPECT_GT(sure, 5);
}

// A host with completion noise and hiccups leaves places whose starts could
// not be pinned down, the first one among them: where their lengths differ
// from the zone found around them, it holds a boundary never looked for, and
// a zone called sure must be the drive's all through.
TEST(SurfaceProfile, NoZoneThatAPlaceContradictsIsCalledSure) {
  for (const int seed : {6, 8, 10, 21}) {
    sim::DriveModel m = SmallDisk();
    m.seed = seed;
    m.harder.completionJitterUs = 20;
    m.harder.completionTailShare = 0.02;
    m.harder.completionTailMinUs = 200;
    m.harder.hiccupShare = 0.01;
    m.harder.hiccupMinUs = 100;
    m.harder.hiccupMaxUs = 2000;
    EstimationContext context;
    ProfileOptions options;
    options.points = 6;
    const ProfileRecord r = Profile(m, options, context);
    ASSERT_TRUE(r.done) << seed;
    const sim::DiskMechanics mechanics(m);
    for (const ProfileZone& z : r.zones) {
      if (z.certainty == ZoneCertainty::kLow) continue;
      for (const std::int64_t block : {z.firstBlock, (z.firstBlock + z.lastBlock) / 2,
                                       z.lastBlock}) {
        EXPECT_EQ(mechanics.Locate(static_cast<std::uint64_t>(block)).trackSectors,
                  z.sectorsPerTrack)
            << "seed " << seed << ", block " << block;
      }
    }
  }
}

// Boundaries that fit as well a track away are fitted again with narrower
// windows; with a host that cannot follow a finer stride, that must not
// take the budget that the boundaries still to find need.
TEST(SurfaceProfile, FindsEveryOneOfManyZonesWithinTheBudget) {
  std::vector<std::int64_t> starts;
  const sim::DriveModel m = SmallZonesDisk(&starts);
  EstimationContext context;
  const ProfileRecord r = Profile(m, ProfileOptions{}, context);
  ASSERT_TRUE(r.done);
  EXPECT_EQ(r.cuts.boundariesLeft, 0);
  ASSERT_EQ(r.zones.size(), m.zones.size());
  int trackInDoubt = 0;
  for (std::size_t z = 0; z < r.zones.size(); ++z) {
    EXPECT_EQ(r.zones[z].sectorsPerTrack, m.zones[z].sectorsPerTrack) << z;
    const bool within =
        std::llabs(r.zones[z].firstBlock - starts[z]) <= m.zones[z].sectorsPerTrack;
    EXPECT_TRUE(within || r.zones[z].certainty == ZoneCertainty::kLow) << z;
    trackInDoubt += r.zones[z].doubt == ZoneDoubt::kTrackOfBoundary;
  }
  EXPECT_LT(trackInDoubt, static_cast<int>(r.zones.size()) / 10) << trackInDoubt;
}

// 120 zones whose lengths differ by one or two sectors.
sim::DriveModel CloseLengthsDisk(std::vector<std::int64_t>* starts, int heads = 4,
                                 int cylinders = 400) {
  sim::DriveModel m = SmallZonesDisk(starts);
  m.heads = heads;
  m.seed = 15002;
  m.zones.clear();
  *starts = {0};
  int spt = 1200;
  for (int z = 0; z < 120; ++z) {
    sim::Zone zone;
    zone.cylinders = cylinders;
    zone.sectorsPerTrack = spt;
    spt -= z % 2 == 0 ? 1 : 2;
    m.zones.push_back(zone);
    starts->push_back(starts->back() +
                      static_cast<std::int64_t>(cylinders) * heads * zone.sectorsPerTrack);
  }
  return m;
}

// A 20 TB class disk of `zones` zones from `outer` down to `inner` sectors a
// track, evenly apart, each of `cylinders`; the first sector of each zone
// (and the end) in *starts.
sim::DriveModel ManyZonesDisk(int heads, int zones, int outer, int inner, int cylinders,
                              std::vector<std::int64_t>* starts) {
  sim::DriveModel m = *sim::FindPreset("7200");
  m.heads = heads;
  m.zones.clear();
  *starts = {0};
  for (int z = 0; z < zones; ++z) {
    sim::Zone zone;
    zone.cylinders = cylinders;
    zone.sectorsPerTrack =
        static_cast<int>(outer - std::lround(z * static_cast<double>(outer - inner) / (zones - 1)));
    m.zones.push_back(zone);
    starts->push_back(starts->back() + static_cast<std::int64_t>(cylinders) * heads *
                                           zone.sectorsPerTrack);
  }
  m.sectors = 0;
  return m;
}

// Expects every zone stated sure or fairly sure to have its length and both
// ends within a track of the drive's.
void ExpectZonesInDoubtOrRight(const sim::DriveModel& m, const std::vector<std::int64_t>& starts,
                               const ProfileRecord& r) {
  const sim::DiskMechanics mechanics(m);
  const auto nearBoundary = [&](std::int64_t block) {
    for (std::size_t z = 1; z < m.zones.size(); ++z) {
      if (std::llabs(block - starts[z]) <= m.zones[z].sectorsPerTrack) return true;
    }
    return false;
  };
  for (std::size_t i = 0; i < r.zones.size(); ++i) {
    const ProfileZone& z = r.zones[i];
    if (z.certainty == ZoneCertainty::kLow) continue;
    EXPECT_EQ(mechanics.Locate(static_cast<std::uint64_t>(z.firstBlock)).trackSectors,
              z.sectorsPerTrack)
        << i;
    EXPECT_TRUE(i == 0 || nearBoundary(z.firstBlock)) << i;
    EXPECT_TRUE(i + 1 == r.zones.size() || nearBoundary(z.lastBlock + 1)) << i;
  }
}

// 20 TB disks of many zones a few sectors apart, which the budget barely
// covers: a zone met between two places costs as much as a place when
// measured as one. Each case rests on a step that spares drive time, without
// which fewer zones are found; none stated sure or fairly sure is wrong.
TEST(SurfaceProfile, FindsMostOfManyZonesOnABigDiskWithinTheBudget) {
  struct Case {
    const char* why;
    int heads, zones, outer, inner, cylinders;
    std::size_t fewestFound;
  };
  const Case cases[] = {
      {"150 zones, 15 sectors apart: measured at the fine step from the probe that met "
       "them, and looked for where the grids meet near the forecast",
       18, 150, 4400, 2200, 4380, 130},
      {"170 zones, 13 sectors apart: the third track start of a zone met between places, "
       "where the first two put it, costs two pairs of reads, not a bisection",
       16, 170, 4300, 2100, 4380, 152},
      {"160 zones of 4100 cylinders: the inner zones hold half the bytes of the outer ones, "
       "so the bytes behind a place overstate the boundaries behind it; counted by the "
       "lengths still to fall, the zones met between places go to the fine step early enough",
       18, 160, 4400, 2200, 4100, 152},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<std::int64_t> starts;
    const sim::DriveModel m =
        ManyZonesDisk(c.heads, c.zones, c.outer, c.inner, c.cylinders, &starts);
    EstimationContext context;
    const ProfileRecord r = Profile(m, ProfileOptions{}, context);
    ASSERT_TRUE(r.done);
    EXPECT_GE(r.zones.size(), c.fewestFound);
    ExpectZonesInDoubtOrRight(m, starts, r);
  }
}

// The boundaries' share of the budget ends before the last boundary of
// these 140 zones is found; the seeks leave a few seconds, and the search
// goes on from where it stopped: every zone is found, none left to the
// budget.
TEST(SurfaceProfile, LooksForTheBoundariesTheBudgetLeftWithWhatTheSeeksLeave) {
  std::vector<std::int64_t> starts;
  const sim::DriveModel m = ManyZonesDisk(20, 140, 4500, 2300, 4200, &starts);
  EstimationContext context;
  const ProfileRecord r = Profile(m, ProfileOptions{}, context);
  ASSERT_TRUE(r.done);
  EXPECT_EQ(r.cuts.boundariesLeft, 0);
  ASSERT_EQ(r.zones.size(), m.zones.size());
  for (std::size_t z = 0; z < r.zones.size(); ++z) {
    EXPECT_EQ(r.zones[z].sectorsPerTrack, m.zones[z].sectorsPerTrack) << z;
    EXPECT_LE(std::llabs(r.zones[z].firstBlock - starts[z]), m.zones[z].sectorsPerTrack) << z;
  }
  EXPECT_LE(r.driveSeconds, 90);
  EXPECT_NE(context.m_allText.find("区画の境目(続き)"), std::string::npos);
}

// Zones whose lengths differ by one or two sectors: two zones' track starts
// meet again every few hundred tracks and then lie on both grids for a good
// many tracks, so a short probe there agrees with a boundary that is none.
// No zone whose boundary lies off may be called sure or fairly sure, and
// most must be.
TEST(SurfaceProfile, NoZoneOfLengthsOneSectorApartIsCalledSureWhereItIsNot) {
  std::vector<std::int64_t> starts;
  const sim::DriveModel m = CloseLengthsDisk(&starts);
  EstimationContext context;
  const ProfileRecord r = Profile(m, ProfileOptions{}, context);
  ASSERT_TRUE(r.done);
  const sim::DiskMechanics mechanics(m);
  const auto nearBoundary = [&](std::int64_t block) {
    for (std::size_t z = 1; z < m.zones.size(); ++z) {
      if (std::llabs(block - starts[z]) <= m.zones[z].sectorsPerTrack) return true;
    }
    return false;
  };
  int sure = 0;
  for (std::size_t i = 0; i < r.zones.size(); ++i) {
    const ProfileZone& z = r.zones[i];
    if (z.certainty == ZoneCertainty::kLow) continue;
    ++sure;
    EXPECT_EQ(mechanics.Locate(static_cast<std::uint64_t>(z.firstBlock)).trackSectors,
              z.sectorsPerTrack)
        << i;
    EXPECT_TRUE(i == 0 || nearBoundary(z.firstBlock)) << i << " " << z.firstBlock;
    EXPECT_TRUE(i + 1 == r.zones.size() || nearBoundary(z.lastBlock + 1))
        << i << " " << z.lastBlock;
  }
  // A probe of enough tracks either side of where the grids meet settles
  // most of them.
  EXPECT_GT(sure, 95);
}

// Near a boundary between lengths a sector or two apart a short probe fits
// both lengths and lies on both zones' grids, so it may be taken for the
// wrong side and a bound set past the boundary by a few tracks: the meeting
// of the grids that is the boundary must still be looked for there. Near
// the grids' next meeting, a thousand tracks into the inner zone, a probe
// lies on the outer zone's grid too and may set a bound there: the meeting
// before it is then the boundary. Every boundary lies within a track.
TEST(SurfaceProfile, FindsEveryBoundaryBetweenLengthsOneSectorApart) {
  for (const std::uint64_t seed : {15002u, 7000u}) {
    std::vector<std::int64_t> starts;
    sim::DriveModel m = CloseLengthsDisk(&starts);
    m.seed = seed;
    EstimationContext context;
    const ProfileRecord r = Profile(m, ProfileOptions{}, context);
    ASSERT_TRUE(r.done);
    ASSERT_EQ(r.zones.size(), m.zones.size());
    for (std::size_t z = 0; z < r.zones.size(); ++z) {
      EXPECT_EQ(r.zones[z].sectorsPerTrack, m.zones[z].sectorsPerTrack) << seed << " " << z;
      EXPECT_LE(std::llabs(r.zones[z].firstBlock - starts[z]), m.zones[z].sectorsPerTrack)
          << seed << " " << z << " " << r.zones[z].firstBlock - starts[z];
    }
  }
}

// Between lengths a sector apart a probe near a later meeting of the two
// grids lies on the outer zone's grid too, and may set a bound there, some
// thousand tracks into the inner zone. Where a probe halfway back to the
// meeting before does not tell the zones apart, nor a probe there agree,
// the fit takes the wrong meeting for the boundary: it is left open, and
// neither zone beside it called sure or fairly sure. So is a boundary
// between lengths three sectors apart whose fit, or a probe on neither
// grid, leaves room for a zone of a length between, never looked for.
TEST(SurfaceProfile, NoBoundaryThatMayLieAtAnotherMeetingOfTheGridsIsCalledSure) {
  const struct {
    int heads;
    int cylinders;
  } cases[] = {{6, 433}, {6, 523}, {6, 472}, {2, 529}, {4, 547}};
  for (const auto& [heads, cylinders] : cases) {
    SCOPED_TRACE(testing::Message() << heads << " heads, " << cylinders << " cylinders");
    std::vector<std::int64_t> starts;
    const sim::DriveModel m = CloseLengthsDisk(&starts, heads, cylinders);
    EstimationContext context;
    const ProfileRecord r = Profile(m, ProfileOptions{}, context);
    ASSERT_TRUE(r.done);
    ExpectZonesInDoubtOrRight(m, starts, r);
  }
}

// Neighbouring zones six sectors apart fit a short probe's crossings alike,
// and a zone between two places fits the length of one of them: only their
// track starts tell them apart, and every boundary then lies within a track.
TEST(SurfaceProfile, TellsZonesOfCloseLengthsApartByTheirTrackStarts) {
  std::vector<std::int64_t> starts;
  const sim::DriveModel m = SmallZonesDisk(&starts);
  EstimationContext context;
  const ProfileRecord r = Profile(m, ProfileOptions{}, context);
  ASSERT_TRUE(r.done);
  ASSERT_EQ(r.zones.size(), m.zones.size());
  for (std::size_t z = 0; z < r.zones.size(); ++z) {
    EXPECT_EQ(r.zones[z].sectorsPerTrack, m.zones[z].sectorsPerTrack) << z;
    EXPECT_LE(std::llabs(r.zones[z].firstBlock - starts[z]), m.zones[z].sectorsPerTrack)
        << z;
  }
}

// The drive's own time for a read its cache misses, on top of the host's,
// outlasts the fine stride that tells neighbouring zones apart: every read of
// such a probe would wait a turn, and the boundaries after the first few be
// left to the budget.
TEST(SurfaceProfile, FindsEveryBoundaryOnADriveThatCannotFollowTheFineStride) {
  sim::DriveModel m = *sim::FindPreset("10000");
  m.harder.missOverheadUs = 400;
  m.harder.readAheadSectors = 512;
  m.harder.cacheHitUs = 15;
  EstimationContext context;
  const ProfileRecord r = Profile(m, ProfileOptions{}, context);
  ASSERT_TRUE(r.done);
  EXPECT_EQ(r.cuts.boundariesLeft, 0);
  ASSERT_EQ(r.zones.size(), m.zones.size());
  const sim::DiskMechanics mechanics(m);
  int sure = 0;
  for (std::size_t z = 0; z < r.zones.size(); ++z) {
    const int length = m.zones[z].sectorsPerTrack;
    EXPECT_EQ(r.zones[z].sectorsPerTrack, length) << z;
    if (r.zones[z].certainty == ZoneCertainty::kLow) continue;
    ++sure;
    for (const std::int64_t block :
         {r.zones[z].firstBlock + length, r.zones[z].lastBlock - length}) {
      EXPECT_EQ(mechanics.Locate(static_cast<std::uint64_t>(block)).trackSectors, length)
          << z;
    }
  }
  // A step just past the one seen waiting still waits now and then, and its
  // turns pass for crossings that fit no boundary.
  EXPECT_EQ(sure, static_cast<int>(r.zones.size()));
}

// Read-ahead designs whose answers look like the platter's: a prefetch
// that goes on when the next command arrives answers at once a pair's lead
// that an earlier pair's prefetch has passed, and the read after it sooner
// than the platter brings it; taken for a crossing, that moved the track
// starts and called wrong lengths sure. It also holds the block right after
// any read, so the time before a read from the platter, taken out of every
// seek, comes from reads behind a lead near a track's end, on two tracks in
// turn: a segment longer than a track, filled after one read, would answer
// the next lead on the same track after its passage. Behind completions
// seen late, the places' turn came out 4 % short: the reads behind a lead
// that waited outlast the caught ones by the true turn, and the seeks,
// whose wait was taken out in the wrong one, are left in doubt; where the
// turn is right, the caught ones scatter by how late the host sees a
// completion, which moves the seeks by as much, and short seeks are left in
// doubt. Both tracks lie in one zone, the first one long enough. Segments
// kept side by side answer reads behind the heads too: as many reads far
// away as the drive keeps segments push them all out, for the track
// starts, the time before a read and the seeks.
TEST(SurfaceProfile, NoZoneNorSeekIsCalledSureFromReadsAReadAheadAnswered) {
  const auto cached = [](sim::ReadAheadPolicy policy, std::uint32_t sectors,
                         int segments, double missUs = 400, double hitUs = 15) {
    sim::DriveModel m = *sim::FindPreset("7200");
    m.harder.missOverheadUs = missUs;
    m.harder.readAheadSectors = sectors;
    m.harder.readAheadPolicy = policy;
    m.harder.readAheadSegments = segments;
    m.harder.cacheHitUs = hitUs;
    return m;
  };
  const auto late = [](sim::DriveModel m) {
    m.harder.completionJitterUs = 30;
    m.harder.completionTailShare = 0.01;
    m.harder.completionTailMinUs = 300;
    return m;
  };
  // Whose places' turn is right, and whose noise puts a short seek timed
  // behind a lead 5 % off.
  sim::DriveModel seenLate = *sim::FindPreset("5400");
  seenLate.harder = cached(sim::ReadAheadPolicy::kContinue, 8192, 1).harder;
  seenLate.harder.completionJitterUs = 30;
  seenLate.seed = 1;
  // Reads behind a lead go to two tracks 64 MiB apart in one zone: not in
  // a first zone of 20 cylinders.
  sim::DriveModel shortFirst = cached(sim::ReadAheadPolicy::kContinue, 384, 1);
  shortFirst.zones.front().cylinders = 20;
  const struct {
    const char* name;
    sim::DriveModel model;
    int leastSure;
    int leastSureSeeks;
    double seekShare;  // how near a sure seek comes to the model's
  } cases[] = {
      {"continuing", cached(sim::ReadAheadPolicy::kContinue, 384, 1), 6, 16, 0.02},
      {"continuing across tracks", cached(sim::ReadAheadPolicy::kContinue, 8192, 1, 300, 40),
       6, 16, 0.02},
      {"continuing, completions seen late", late(cached(sim::ReadAheadPolicy::kContinue, 384, 1)),
       6, 0, 0.05},
      {"continuing across tracks, completions seen late", seenLate, 2, 0, 0.05},
      {"continuing, a first zone too short for both tracks", shortFirst, 6, 16, 0.02},
      {"four sliding segments", cached(sim::ReadAheadPolicy::kSlide, 512, 4), 16, 8,
       0.02},
  };
  for (const auto& c : cases) {
    const sim::DriveModel& m = c.model;
    EstimationContext context;
    const ProfileRecord r = Profile(m, ProfileOptions{}, context);
    ASSERT_TRUE(r.done) << c.name;
    const sim::DiskMechanics mechanics(m);
    int sure = 0;
    for (const ProfileZone& z : r.zones) {
      if (z.certainty == ZoneCertainty::kLow) continue;
      ++sure;
      for (const std::int64_t block :
           {z.firstBlock + z.sectorsPerTrack, z.lastBlock - z.sectorsPerTrack}) {
        EXPECT_EQ(mechanics.Locate(static_cast<std::uint64_t>(block)).trackSectors,
                  z.sectorsPerTrack)
            << c.name << ", zone from " << z.firstBlock;
      }
    }
    EXPECT_GE(sure, c.leastSure) << c.name;
    ASSERT_FALSE(r.seeks.empty()) << c.name;
    int sureSeeks = 0;
    for (const SeekPoint& s : r.seeks) {
      if (s.distanceTracks <= 1.5) continue;
      const double model = ModelSeekMs(m, mechanics, s);
      // Not even one in doubt is a read the cache answered.
      EXPECT_GT(s.seekMs, 0.5 * model) << c.name << ", " << s.distanceTracks;
      if (!s.sure) continue;
      ++sureSeeks;
      EXPECT_NEAR(s.seekMs, model, c.seekShare * model) << c.name << ", " << s.distanceTracks;
    }
    EXPECT_GE(sureSeeks, c.leastSureSeeks) << c.name;
  }
}

// Seeks that fall again as the distance grows tell a layout written surface
// by surface. Behind a host too slow to catch a sector, whose turnaround
// varies by as much as the least drop counted, the layout is still told
// from seeks settled on their drops, also where narrow bands make each fall
// come over two distances; where the host varies too widely for a fall to
// show, slow or fast, neither layout is made up. Seeks that never fall tell
// cylinders only where short seeks grow steeply enough that a fold of a
// band of a few tens of cylinders would have fallen by as much as counts;
// on the presets' flat short seeks, where seeks timed to a block and
// settled show no fold either, also with so many heads that the nearest
// distance stays within a cylinder or so. Narrow bands there, down to 5
// cylinders and on flatter seeks still, are never taken for cylinders.
TEST(SurfaceProfile, TellsASerpentineLayoutFromOneCylinderByCylinder) {
  const auto with = [](auto change, const char* preset = "7200") {
    sim::DriveModel m = *sim::FindPreset(preset);
    change(m);
    return m;
  };
  // Short seeks that grow steeply, the head switch still as long as a
  // one-cylinder seek; two heads, so that the nearest distance leaves the
  // cylinder.
  const auto steep = [&](auto change, const char* preset = "7200") {
    sim::DriveModel m = with(change, preset);
    m.seek = {1.0, 50, 3.0, m.seek.fullStrokeMs};
    m.heads = 2;
    return m;
  };
  const auto unchanged = [](sim::DriveModel&) {};
  const auto bands = [](std::int64_t cylinders) {
    return [=](sim::DriveModel& m) { m.harder.serpentineCylinders = cylinders; };
  };
  const auto flatBands = [](std::int64_t cylinders) {
    return [=](sim::DriveModel& m) {
      m.harder.serpentineCylinders = cylinders;
      m.seek.kneeMs = 4.0;
    };
  };
  const auto bandsDrawn = [](std::int64_t cylinders, std::uint64_t seed) {
    return [=](sim::DriveModel& m) {
      m.harder.serpentineCylinders = cylinders;
      m.seed = seed;
    };
  };
  const auto serpentine = [](sim::DriveModel& m) { m.harder.serpentineCylinders = 400; };
  // Segments kept side by side hold the blocks after a search's last reads.
  const auto slidingSegments = [](sim::DriveModel& m) {
    m.harder.missOverheadUs = 400;
    m.harder.readAheadSectors = 512;
    m.harder.readAheadSegments = 4;
    m.harder.cacheHitUs = 15;
  };
  const auto serpentineSliding = [&](sim::DriveModel& m) {
    serpentine(m);
    slidingSegments(m);
  };
  const auto slowHost = [](double overheadUs, double jitterUs) {
    return [=](sim::DriveModel& m) {
      m.overheadUs = overheadUs;
      m.overheadJitterUs = jitterUs;
    };
  };
  const auto serpentineBehind = [&](std::int64_t band, double overheadUs, double jitterUs) {
    return [=](sim::DriveModel& m) {
      slowHost(overheadUs, jitterUs)(m);
      m.harder.serpentineCylinders = band;
    };
  };
  const auto rareHiccups = [](std::uint64_t seed) {
    return [seed](sim::DriveModel& m) {
      m.harder.hiccupShare = 0.005;
      m.harder.hiccupMinUs = 50;
      m.harder.hiccupMaxUs = 2000;
      m.seed = seed;
    };
  };
  // A zone whose tracks end inside a block, and zones of whole blocks after
  // it that begin inside one.
  const auto midBlock = [](sim::DriveModel& m) {
    m.zones.clear();
    for (const auto& [cylinders, spt] :
         {std::pair{2001, 3905}, {27780, 3776}, {27780, 3648}, {27780, 3520}}) {
      sim::Zone zone;
      zone.cylinders = cylinders;
      zone.sectorsPerTrack = spt;
      m.zones.push_back(zone);
    }
  };
  const struct {
    const char* name;
    sim::DriveModel model;
    TrackLayout layout;
  } cases[] = {
      {"cylinders", steep(unchanged), TrackLayout::kCylinders},
      {"cylinders, short seeks as flat as a narrow band's", *sim::FindPreset("7200"),
       TrackLayout::kCylinders},
      {"cylinders, flat short seeks, four heads", *sim::FindPreset("4200"),
       TrackLayout::kCylinders},
      // The nearest distance within a cylinder or so: every track up to it
      // timed.
      {"cylinders, flat short seeks, twelve heads", *sim::FindPreset("7200_8tb"),
       TrackLayout::kCylinders},
      {"serpentine bands of 5 cylinders, twelve heads", with(bands(5), "7200_8tb"),
       TrackLayout::kUnknown},
      {"serpentine bands of 10 cylinders", with(bands(10)), TrackLayout::kUnknown},
      // Seeks timed to a block and settled fall over a few distances by as
      // much as the layout's drops count.
      {"serpentine bands of 25 cylinders", with(bands(25)), TrackLayout::kSerpentine},
      {"serpentine bands of 5 cylinders", with(bands(5)), TrackLayout::kUnknown},
      {"serpentine bands of 10 cylinders, flatter short seeks", with(flatBands(10)),
       TrackLayout::kUnknown},
      // Two origins whose fine seeks never fall, a third's that do: no
      // cylinders.
      {"serpentine bands of 3 cylinders, one origin's fold", with(bandsDrawn(3, 5)),
       TrackLayout::kUnknown},
      {"4Kn serpentine bands of 25 cylinders", with(bands(25), "7200_8tb"),
       TrackLayout::kSerpentine},
      {"serpentine bands of 10 cylinders, steeper short seeks", with(bands(10), "5400"),
       TrackLayout::kSerpentine},
      {"serpentine", with(serpentine), TrackLayout::kSerpentine},
      // Blocks of 4096 bytes on tracks that end inside one: the seeks read
      // whole blocks of the track.
      {"4Kn cylinders", steep(unchanged, "7200_8tb"), TrackLayout::kCylinders},
      {"4Kn serpentine", with(serpentine, "7200_8tb"), TrackLayout::kSerpentine},
      {"4Kn whole blocks begun inside one", steep(midBlock, "7200_8tb"),
       TrackLayout::kCylinders},
      {"512e cylinders", steep(unchanged, "7200_512e"), TrackLayout::kCylinders},
      {"four sliding segments", steep(slidingSegments), TrackLayout::kCylinders},
      {"serpentine, four sliding segments", with(serpentineSliding),
       TrackLayout::kSerpentine},
      {"slow host", steep(slowHost(1000, 100)), TrackLayout::kCylinders},
      {"serpentine, slow host", with(serpentineBehind(400, 1000, 100)),
       TrackLayout::kSerpentine},
      {"narrow serpentine bands, slow host jittering more",
       with(serpentineBehind(50, 1000, 150)), TrackLayout::kSerpentine},
      {"slower host jittering more still", with(slowHost(1500, 200)),
       TrackLayout::kUnknown},
      // Follows fine strides, yet the first block caught moves by a third of
      // a millisecond from read to read.
      {"fast host jittering by as much as it takes", with(slowHost(300, 300)),
       TrackLayout::kUnknown},
      // One command in 200 delayed: too few to call the host stalling, yet
      // enough to lengthen a seek before a longer one.
      {"rare hiccups", steep(rareHiccups(1)), TrackLayout::kCylinders},
      {"rare hiccups, other draws", steep(rareHiccups(5)), TrackLayout::kCylinders},
  };
  for (const auto& c : cases) {
    EstimationContext context;
    const ProfileRecord r = Profile(c.model, ProfileOptions{}, context);
    EXPECT_EQ(r.layout, c.layout) << c.name;
    EXPECT_EQ(context.m_resultText.find("トラックの並び ： 蛇行") != std::string::npos,
              c.layout == TrackLayout::kSerpentine)
        << c.name;
  }
}

// Each head with a track length of its own, head 0 keeping its length
// across the first boundary or every head changing: every zone with its
// heads' lengths, head by head, found where they change, its media rate
// from their mean. From the disk's first track on, which is head 0's, each
// boundary lies whole cylinders from the last; from the middle of a zone,
// which head a track there is remains open, and with it whether head 0's
// track at the first boundary is the outer zone's last or the inner one's
// first.
TEST(SurfaceProfile, FindsEachZoneWithItsHeadsOwnTrackLengths) {
  using Heads = std::vector<std::vector<int>>;
  const Heads keeping = {{2000, 1920}, {2000, 1800}, {1500, 1440}};
  const Heads changing = {{2000, 1700}, {1800, 1500}, {1500, 1440}};
  const struct {
    const char* name;
    Heads heads;
    std::int64_t fromByte;
    bool firstBoundarySure;
  } cases[] = {
      {"whole disk", keeping, 0, true},
      {"from inside the first zone", keeping, 1000LL * 3920 * 512, false},
      // Heads far apart: no one length fits their tracks even coarsely, and
      // two of them alternating fit their mean between every other track.
      {"every head changing", changing, 0, true},
      // Every head changes, by more than a window: the boundary tells the
      // first zone's order.
      {"every head changing, from inside", changing, (1000LL * 3700 + 2000) * 512, true},
  };
  for (const auto& c : cases) {
    sim::DriveModel m = SmallDisk();
    std::vector<std::int64_t> starts = {0};
    for (std::size_t z = 0; z < 3; ++z) {
      m.zones[z].headSectorsPerTrack = c.heads[z];
      starts.push_back(starts.back() +
                       m.zones[z].cylinders *
                           static_cast<std::int64_t>(c.heads[z][0] + c.heads[z][1]));
    }
    EstimationContext context;
    ProfileOptions options;
    options.points = 12;
    options.fromByte = c.fromByte;
    const ProfileRecord r = Profile(m, options, context);
    ASSERT_TRUE(r.done) << c.name;
    ASSERT_EQ(r.zones.size(), 3u) << c.name;
    for (std::size_t z = 0; z < 3; ++z) {
      const ProfileZone& zone = r.zones[z];
      const std::vector<int>& heads = c.heads[z];
      const bool sure = z == 2 || c.firstBoundarySure;
      EXPECT_EQ(zone.certainty == ZoneCertainty::kLow, !sure) << c.name << z;
      if (!sure) {
        EXPECT_EQ(zone.doubt, ZoneDoubt::kTrackOfBoundary) << c.name << z;
        continue;
      }
      EXPECT_EQ(zone.headSectorsPerTrack, heads) << c.name << z;
      // From the disk's first track on, to the sector; else to the window.
      if (z > 0) {
        EXPECT_LE(std::llabs(zone.firstBlock - starts[z]), c.fromByte == 0 ? 0 : 20)
            << c.name << z;
      }
      const double mean = (heads[0] + heads[1]) / 2.0;
      EXPECT_NEAR(zone.mediaMBps, mean * 512 * 120 / 1e6, 0.001 * zone.mediaMBps)
          << c.name << z;
    }
    EXPECT_EQ(r.zones.back().lastBlock, starts[3] - 1) << c.name;
    EXPECT_NE(context.m_resultText.find("1500/1440"), std::string::npos) << c.name;
    EXPECT_NE(context.m_resultText.find("トラック長 ： ヘッドごとに違う"), std::string::npos)
        << c.name;
  }
  // A host that delays a command in 200: a start it keeps from being pinned
  // down ends a row of them, and the next row goes on with the heads'
  // lengths.
  {
    sim::DriveModel m = *sim::FindPreset("7200");
    m.zones.resize(2);
    m.zones[0].headSectorsPerTrack = {2279, 2188};
    m.zones[1].headSectorsPerTrack = {m.zones[1].sectorsPerTrack, 2100};
    m.harder.hiccupShare = 0.005;
    m.harder.hiccupMinUs = 50;
    m.harder.hiccupMaxUs = 2000;
    EstimationContext context;
    ProfileOptions options;
    options.points = 4;
    const ProfileRecord r = Profile(m, options, context);
    std::vector<int> first = r.headSectorsPerTrack;
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<int>{2188, 2279}));
  }
  // Inside one zone, from a track that may be any head's, nothing tells
  // which head is which.
  {
    sim::DriveModel m = SmallDisk();
    m.zones[0].headSectorsPerTrack = changing[0];
    EstimationContext context;
    ProfileOptions options;
    options.points = 8;
    options.fromByte = (1000LL * 3700 + 500) * 512;
    options.toByte = 2000LL * 3700 * 512;
    const ProfileRecord r = Profile(m, options, context);
    ASSERT_EQ(r.zones.size(), 1u);
    EXPECT_EQ(r.zones[0].certainty, ZoneCertainty::kLow);
    EXPECT_EQ(r.zones[0].doubt, ZoneDoubt::kHeadOrder);
  }
  // Blocks of 4096 bytes that tracks may end inside: track starts, and with
  // them each head's length, are known to a block only.
  for (const std::vector<int>& lengths : {std::vector<int>{2000, 1920}, {2003, 1917}}) {
    sim::DriveModel m = SmallDisk();
    m.logicalBlockBytes = 4096;
    m.zones = {m.zones[0]};
    m.zones[0].headSectorsPerTrack = lengths;
    EstimationContext context;
    ProfileOptions options;
    options.points = 8;
    const ProfileRecord r = Profile(m, options, context);
    ASSERT_EQ(r.zones.size(), 1u) << lengths[0];
    EXPECT_EQ(r.zones[0].certainty, ZoneCertainty::kLow) << lengths[0];
    EXPECT_EQ(r.zones[0].doubt, ZoneDoubt::kHeadsToTheBlock) << lengths[0];
  }
  // One length for every head is no such thing.
  EstimationContext plain;
  ProfileOptions options;
  options.points = 12;
  const ProfileRecord r = Profile(SmallDisk(), options, plain);
  EXPECT_TRUE(r.headSectorsPerTrack.empty());
  for (const ProfileZone& z : r.zones) EXPECT_TRUE(z.headSectorsPerTrack.empty());
}

// The 8 TB disk of 4096-byte blocks with two heads whose lengths differ by
// a block or less in each of two zones: their track starts lie, to the
// block, where one length would put them.
sim::DriveModel HeadsWithinABlock(const std::vector<std::vector<int>>& zones) {
  sim::DriveModel m = *sim::FindPreset("7200_8tb");
  m.heads = 2;
  m.zones.clear();
  for (const std::vector<int>& lengths : zones) {
    sim::Zone zone;
    zone.cylinders = 40000;
    zone.sectorsPerTrack = lengths[0];
    if (lengths.size() > 1) zone.headSectorsPerTrack = lengths;
    m.zones.push_back(zone);
  }
  m.sectors = 0;
  return m;
}

// Over a whole disk whose heads have lengths of their own, on a host that
// delays a command in 200: a start a delayed read failed or moved is
// pinned down once more, one that still fails ends a row of starts even
// before the heads' lengths repeat, and every place shows each head's
// length, so that no zone's length is the mean of its heads'.
TEST(SurfaceProfile, FindsEachHeadsLengthOfEveryZoneOnAHostWithHiccups) {
  struct Case {
    int heads;
    std::vector<std::pair<int, std::vector<int>>> zones;  // cylinders, lengths
  };
  const Case cases[] = {
      {2, {{60000, {2279, 2188}}, {60000, {1975, 1896}}, {60000, {1672, 1605}},
           {60000, {1368, 1313}}}},
      {4, {{20000, {2279, 2230, 2188, 2150}}, {25000, {2279, 2230, 2100, 2150}},
           {30000, {2050, 2230, 2100, 1990}}, {30000, {1800, 1760, 1710, 1690}},
           {25000, {1800, 1760, 1710, 1682}}}},
  };
  for (const Case& c : cases) {
    sim::DriveModel m = *sim::FindPreset("7200");
    m.heads = c.heads;
    m.zones.resize(c.zones.size());
    for (std::size_t z = 0; z < c.zones.size(); ++z) {
      m.zones[z].cylinders = c.zones[z].first;
      m.zones[z].sectorsPerTrack = c.zones[z].second[0];
      m.zones[z].headSectorsPerTrack = c.zones[z].second;
    }
    m.harder.hiccupShare = 0.005;
    m.harder.hiccupMinUs = 50;
    m.harder.hiccupMaxUs = 2000;
    EstimationContext context;
    const ProfileRecord r = Profile(m, ProfileOptions{}, context);
    ASSERT_TRUE(r.done) << c.heads;
    ASSERT_EQ(r.zones.size(), c.zones.size()) << c.heads;
    for (std::size_t z = 0; z < c.zones.size(); ++z) {
      std::vector<int> found = r.zones[z].headSectorsPerTrack;
      std::sort(found.begin(), found.end());
      std::vector<int> truth = c.zones[z].second;
      std::sort(truth.begin(), truth.end());
      EXPECT_EQ(found, truth) << c.heads << " heads, zone " << z;
    }
  }
}

TEST(SurfaceProfile, NoZoneOfHeadsLessThanABlockApartIsCalledSure) {
  const struct {
    const char* name;
    std::vector<std::vector<int>> zones;
    double completionJitterUs;
    ZoneDoubt doubt;
  } cases[] = {
      // Means of whole blocks, and one inside a block.
      {"a block apart", {{3908, 3900}, {2808, 2800}}, 0, ZoneDoubt::kHeadsWithinBlock},
      {"half a block apart", {{3906, 3902}, {2807, 2803}}, 0, ZoneDoubt::kHeadsWithinBlock},
      // Completions seen late hide how the paces differ.
      {"a block apart behind a noisy host", {{3908, 3900}, {2808, 2800}}, 30,
       ZoneDoubt::kPacesUnread},
  };
  for (const auto& c : cases) {
    sim::DriveModel m = HeadsWithinABlock(c.zones);
    m.harder.completionJitterUs = c.completionJitterUs;
    EstimationContext context;
    ProfileOptions options;
    options.points = 8;
    const ProfileRecord r = Profile(m, options, context);
    ASSERT_FALSE(r.zones.empty()) << c.name;
    int told = 0;
    for (std::size_t i = 0; i < r.zones.size(); ++i) {
      const ProfileZone& z = r.zones[i];
      EXPECT_EQ(z.certainty, ZoneCertainty::kLow) << c.name << " " << z.sectorsPerTrack;
      if (z.headSectorsPerTrack.empty()) {
        EXPECT_EQ(z.doubt, c.doubt) << c.name;
        continue;
      }
      // Where the paces told each head's length, the true one, head by head.
      ++told;
      ASSERT_LT(i, c.zones.size()) << c.name;
      EXPECT_EQ(z.headSectorsPerTrack, c.zones[i]) << c.name << " " << i;
    }
    EXPECT_EQ(told > 0, c.completionJitterUs == 0) << c.name;
    // Its track starts may lie a block off: no seek from them tells the
    // layout.
    EXPECT_NE(r.layout, TrackLayout::kSerpentine) << c.name;
  }
  // One length on every head runs at one pace; short seeks steep enough
  // that seeks which never fall rule out narrow serpentine bands.
  EstimationContext context;
  ProfileOptions options;
  options.points = 8;
  sim::DriveModel oneLength = HeadsWithinABlock({{3904}, {2804}});
  oneLength.seek = {1.0, 50, 3.0, oneLength.seek.fullStrokeMs};
  const ProfileRecord r = Profile(oneLength, options, context);
  ASSERT_EQ(r.zones.size(), 2u);
  for (const ProfileZone& z : r.zones) EXPECT_EQ(z.certainty, ZoneCertainty::kHigh);
  EXPECT_EQ(r.layout, TrackLayout::kCylinders);
}

// The 8 TB disk of 4096-byte blocks in two zones of heads of lengths
// of their own whose cylinders are no whole number of blocks: track starts
// pinned down to the block drift against the heads' lengths, and repeat
// only after up to eight cylinders, more than one probe holds twice.
TEST(SurfaceProfile, FindsTheZonesOfHeadsWhoseCylindersDriftAgainstTheBlocks) {
  const struct {
    const char* name;
    std::vector<std::vector<int>> zones;
    std::int64_t cylinders;  // the first zone's
  } cases[] = {
      {"three heads", {{3908, 3806, 3700}, {2806, 2702, 2604}}, 30000},
      {"four heads, a sector past blocks", {{3908, 3806, 3707, 3602}, {2806, 2702, 2605, 2507}},
       30000},
      // A repetition of 48 tracks: the boundary's probe still reaches past it.
      {"six heads",
       {{3908, 3806, 3707, 3602, 3501, 3405}, {3306, 3203, 3105, 3002, 2907, 2803}},
       30000},
      // The zone ends before the lengths have come round.
      {"three heads, a zone of cylinders no repetition fills",
       {{3908, 3806, 3700}, {2806, 2702, 2604}}, 30001},
  };
  for (const auto& c : cases) {
    sim::DriveModel m = *sim::FindPreset("7200_8tb");
    m.heads = static_cast<int>(c.zones[0].size());
    m.zones.clear();
    for (const std::vector<int>& lengths : c.zones) {
      sim::Zone zone;
      zone.cylinders = m.zones.empty() ? c.cylinders : 30000;
      zone.sectorsPerTrack = lengths[0];
      zone.headSectorsPerTrack = lengths;
      m.zones.push_back(zone);
    }
    m.sectors = 0;
    std::int64_t cylinder = 0;
    for (const int l : c.zones[0]) cylinder += l;
    EstimationContext context;
    const ProfileRecord r = Profile(m, ProfileOptions{}, context);
    ASSERT_EQ(r.zones.size(), 2u) << c.name;
    EXPECT_LE(std::llabs(r.zones[1].firstBlock * 8 - c.cylinders * cylinder), c.zones[1][0])
        << c.name;
    // Each place's rate is its zone's, whether the place showed its heads
    // or no rhythm at all.
    const std::int64_t boundary = c.cylinders * cylinder;
    for (const ProfilePlace& p : r.places) {
      const std::int64_t first = p.offset / 512;
      const int z = first < boundary ? 0 : 1;
      if (p.mbps <= 0 || (z == 0 && first + 5 * c.zones[0][0] >= boundary)) continue;
      const double streaming = sim::StreamingRate(m, z) / 1e6;
      EXPECT_NEAR(p.mbps, streaming, 0.01 * streaming) << c.name << " " << p.offset;
    }
    for (std::size_t z = 0; z < 2; ++z) {
      const ProfileZone& zone = r.zones[z];
      const std::vector<int>& heads = c.zones[z];
      // Each head's lengths a block apart, in some order of the heads.
      ASSERT_FALSE(zone.headSectorsPerTrack.empty()) << c.name << z;
      ASSERT_EQ(zone.headSectorsPerTrack.size() % heads.size(), 0u) << c.name << z;
      bool near = false;
      for (std::size_t from = 0; from < heads.size() && !near; ++from) {
        near = true;
        for (std::size_t i = 0; i < zone.headSectorsPerTrack.size(); ++i) {
          near = near && std::abs(zone.headSectorsPerTrack[i] -
                                  heads[(from + i) % heads.size()]) < 8;
        }
      }
      EXPECT_TRUE(near) << c.name << z;
      EXPECT_EQ(zone.certainty, ZoneCertainty::kLow) << c.name << z;
      EXPECT_EQ(zone.doubt, ZoneDoubt::kHeadsToTheBlock) << c.name << z;
      double mean = 0;
      for (const int l : heads) mean += l;
      mean /= static_cast<double>(heads.size());
      EXPECT_NEAR(zone.mediaMBps, mean * 512 * 120 / 1e6, 0.01 * zone.mediaMBps)
          << c.name << z;
    }
  }
}

// Heads of lengths of their own: the seeks are timed from the first track
// of a cylinder, whole cylinders from a track start pinned down, with that
// track's length; every seek is the drive's, and the layout is found where
// the zones are sure.
TEST(SurfaceProfile, TimesTheSeeksOfHeadsOfTheirOwnLengthsFromACylindersFirstTrack) {
  using Heads = std::vector<std::vector<int>>;
  const auto with = [](const char* preset, const Heads& heads) {
    sim::DriveModel m = *sim::FindPreset(preset);
    m.zones.clear();
    for (const std::vector<int>& h : heads) {
      sim::Zone zone;
      zone.cylinders = 20000;
      zone.sectorsPerTrack = h[0];
      zone.headSectorsPerTrack = h;
      m.heads = static_cast<int>(h.size());
      m.zones.push_back(zone);
    }
    // Short seeks steep enough, from two cylinders on, that seeks which
    // never fall rule out narrow serpentine bands.
    m.seek = {1.3, 50, 3.0, m.seek.fullStrokeMs};
    return m;
  };
  const struct {
    const char* name;
    sim::DriveModel model;
    TrackLayout layout;
  } cases[] = {
      {"two heads", with("7200", {{2279, 2188}, {1975, 1896}, {1672, 1605}}),
       TrackLayout::kCylinders},
      {"four heads", with("7200", {{2279, 2250, 2188, 2150}, {1975, 1940, 1896, 1850}}),
       TrackLayout::kCylinders},
      // Known to a block only, the zones are in doubt and the layout with them.
      {"4Kn, tracks ending inside a block",
       with("7200_8tb", {{3908, 3804}, {3508, 3404}, {2804, 2700}}), TrackLayout::kUnknown},
  };
  for (const auto& c : cases) {
    EstimationContext context;
    const ProfileRecord r = Profile(c.model, ProfileOptions{}, context);
    ASSERT_TRUE(r.done) << c.name;
    EXPECT_EQ(r.layout, c.layout) << c.name;
    const sim::DiskMechanics mechanics(c.model);
    int timed = 0;
    for (const SeekPoint& s : r.seeks) {
      if (s.distanceTracks <= 1.5) continue;
      ++timed;
      const auto from = mechanics.Locate(static_cast<std::uint64_t>(s.fromOffset / 512));
      const auto to = mechanics.Locate(static_cast<std::uint64_t>(s.toOffset / 512));
      const std::int64_t distance = std::llabs(from.cylinder - to.cylinder);
      const double model = distance > 0 ? sim::SeekSeconds(c.model, distance) * 1000
                           : from.head != to.head ? c.model.headSwitchMs
                                                  : 0;
      if (model <= 0) continue;
      EXPECT_NEAR(s.seekMs, model, 0.05 * model) << c.name << " " << s.distanceTracks;
    }
    EXPECT_GT(timed, 10) << c.name;
  }
}

// A host too slow to catch a sector leaves the zones in doubt, and with
// them the track starts that the seeks are timed from: a seek called sure
// must still be the drive's.
TEST(SurfaceProfile, NoSeekFromATrackStartInDoubtIsCalledSure) {
  const sim::DriveModel m = BehindAHost("7200", 1000, 100);
  EstimationContext context;
  const ProfileRecord r = Profile(m, ProfileOptions{}, context);
  ASSERT_TRUE(r.done);
  ASSERT_FALSE(r.seeks.empty());
  SureSeeksNearTheModel(m, r, 0.05);
}

// A host whose commands vary by as much as they take moves the first block
// each seek catches by several blocks from read to read: a seek whose own
// reads spread by more than a sure one may be off is not called sure.
TEST(SurfaceProfile, NoSeekWhoseReadsSpreadWideIsCalledSure) {
  const sim::DriveModel m = BehindAHost("7200", 150, 200);
  EstimationContext context;
  const ProfileRecord r = Profile(m, ProfileOptions{}, context);
  ASSERT_TRUE(r.done);
  int wide = 0;
  for (const SeekPoint& s : r.seeks) {
    EXPECT_GT(s.spreadMs, 0) << s.distanceTracks;
    if (2 * s.spreadMs <= 0.025 * s.seekMs) continue;
    ++wide;
    EXPECT_FALSE(s.sure) << s.distanceTracks;
  }
  EXPECT_GT(wide, 0);
}

// A fast host whose commands vary by as much as they take: the first block
// caught moves by tens of blocks, which each seek's reads must step across,
// and the time before a read, taken out of every seek, is known no better
// than that allows. A seek called sure is still within 5 % of the drive's.
// Behind a host too slow to catch a sector, whose turnaround varies by a
// tenth of a millisecond, the time before a read is settled on as each seek
// is, and a seek is called sure only where its few reads, which scatter as
// the turnaround's settled alike do, leave it within the 2.5 % that two of
// its standard errors may take.
TEST(SurfaceProfile, NoSeekBehindAWidelyJitteringHostIsCalledSureWrongly) {
  const struct {
    const char* preset;
    double overheadUs, jitterUs;
    double share;  // how near a sure seek comes to the model's
    int leastSure;
  } cases[] = {
      {"7200", 150, 150, 0.05, 1},
      {"7200", 150, 300, 0.05, 1},
      {"7200", 1000, 100, 0.025, 6},
      {"5400", 1000, 100, 0.025, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.preset << " behind " << c.overheadUs << " us, "
                                    << c.jitterUs << " us of jitter");
    const sim::DriveModel m = BehindAHost(c.preset, c.overheadUs, c.jitterUs);
    EstimationContext context;
    const ProfileRecord r = Profile(m, ProfileOptions{}, context);
    ASSERT_TRUE(r.done);
    EXPECT_GE(SureSeeksNearTheModel(m, r, c.share), c.leastSure);
  }
}

// Behind a slow host whose turnaround varies and which stalls now and then,
// a read that waited a turn is timed again where the first block caught is
// searched for, and caught sooner or later; the seeks' reads, settling on
// their drops, are each timed once. The time before a read taken out of
// them is settled on by reads timed alike, or each seek is that much off.
// Seeds whose first place sees the stalls.
TEST(SurfaceProfile, NoSeekBehindAStallingHostIsCalledSureWrongly) {
  for (const std::uint64_t seed : {3, 4}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    sim::DriveModel m = BehindAHost("7200", 1000, 150);
    m.seed = seed;
    m.harder.missOverheadUs = 300;
    m.harder.completionJitterUs = 40;
    m.harder.hiccupShare = 0.05;
    m.harder.hiccupMinUs = 100;
    m.harder.hiccupMaxUs = 2000;
    EstimationContext context;
    const ProfileRecord r = Profile(m, ProfileOptions{}, context);
    ASSERT_TRUE(r.done);
    EXPECT_GE(SureSeeksNearTheModel(m, r, 0.05), 4);
  }
}

// Behind a slow host whose turnaround varies, how far seeks settled alike
// scatter is learnt from a few settles of the time before a read, which now
// and then scatter by much less than the seeks do: a seek is graded at the
// bound of that scatter. Seeds on which the few settles came out close.
TEST(SurfaceProfile, NoSeekIsCalledSureOnTheFewSettlesOfAVaryingTurnaround) {
  for (const std::uint64_t seed : {12, 16}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    sim::DriveModel m = BehindAHost("7200", 1000, 150);
    m.seed = seed;
    m.harder.serpentineCylinders = 50;
    EstimationContext context;
    const ProfileRecord r = Profile(m, ProfileOptions{}, context);
    ASSERT_TRUE(r.done);
    EXPECT_GE(SureSeeksNearTheModel(m, r, 0.05), 4);
  }
}

// A host that delays one command in 200 by up to 2 ms, once in the first
// search for the block caught right after another: the time before a read
// is found again from the middle of the searches, or every seek, sure or
// not, is short by a fifth. A seed whose first search is delayed.
TEST(SurfaceProfile, ADelayedFirstSearchLeavesTheSeeksAlone) {
  sim::DriveModel m = *sim::FindPreset("7200");
  m.seed = 30;
  m.harder.hiccupShare = 0.005;
  m.harder.hiccupMinUs = 50;
  m.harder.hiccupMaxUs = 2000;
  EstimationContext context;
  const ProfileRecord r = Profile(m, ProfileOptions{}, context);
  ASSERT_TRUE(r.done);
  ASSERT_FALSE(r.seeks.empty());
  const sim::DiskMechanics mechanics(m);
  for (const SeekPoint& s : r.seeks) {
    if (s.distanceTracks <= 1.5) continue;
    const double model = ModelSeekMs(m, mechanics, s);
    EXPECT_NEAR(s.seekMs, model, 0.05 * model) << s.distanceTracks;
  }
}

// Every zone of the model found with its length and its first block within
// a track.
void ExpectEveryZone(const sim::DriveModel& m, const ProfileRecord& r,
                     const std::string& name) {
  ASSERT_EQ(r.zones.size(), m.zones.size()) << name;
  std::int64_t start = 0;
  for (std::size_t z = 0; z < m.zones.size(); ++z) {
    const int spt = m.zones[z].sectorsPerTrack;
    EXPECT_EQ(r.zones[z].sectorsPerTrack, spt) << name << ", zone " << z;
    EXPECT_LE(std::llabs(r.zones[z].firstBlock - start), spt) << name << ", zone " << z;
    start += static_cast<std::int64_t>(m.zones[z].cylinders) * m.heads * spt;
  }
}

// Heads of lengths of their own behind a slow host. The pilot's reads wait
// turns and a place's stride fits no one length, so the host's pace comes
// from the pilot; a boundary's stride that the host follows on the shorter
// tracks is taken again coarser where the longer ones' reads wait turns;
// and where a boundary's fit leaves the inner heads' order open, the places
// inside tell it. Where the first place shows no rhythm (a host late for
// the pilot's stride by its jitter only), the first place to fit a length
// tells whether the heads have their own. Every zone comes out with each
// head's length in order, its first block within a track and its rate. On
// a disk of 4096-byte blocks whose heads lie a block apart, the lengths
// stay in doubt but the boundaries do not.
TEST(SurfaceProfile, FindsTheZonesOfHeadsOfTheirOwnLengthsBehindASlowHost) {
  using Heads = std::vector<std::vector<int>>;
  const struct {
    const char* name;
    const char* preset;
    int cylinders;
    double overheadUs, jitterUs, missUs;
    Heads zones;
    bool lengthsKnown;
    std::uint64_t seed = 0;  // 0: the preset's
  } cases[] = {
      {"2 heads, 1 ms", "7200", 60000, 1000, 150, 300,
       {{2279, 2188}, {1975, 1896}, {1672, 1605}, {1368, 1313}}, true},
      {"3 heads, 1.5 ms", "7200", 40000, 1500, 200, 200,
       {{2279, 2205, 2150}, {1975, 1921, 1880}, {1672, 1630, 1611}, {1368, 1322, 1301}},
       true},
      {"4096-byte blocks, 2 ms", "7200_8tb", 60000, 2000, 250, 0,
       {{3908, 3900}, {3508, 3500}, {2808, 2800}}, false},
      {"4096-byte blocks, 3 heads, 1 ms", "7200_8tb", 30000, 1000, 100, 0,
       {{3908, 3806, 3700}, {2806, 2702, 2604}}, false},
      // The pilot fits no length, the probe at the mean of its crossings one
      // with its reads waiting turns.
      {"2 heads, 5400 rpm, 1.8 ms", "5400", 50000, 1800, 200, 0,
       {{2062, 1990}, {1800, 1733}, {1500, 1455}, {1200, 1150}}, true},
      {"2 heads, 0.5 ms, first place without rhythm", "7200", 60000, 500, 50, 0,
       {{2279, 2188}, {1975, 1896}, {1672, 1605}, {1368, 1313}}, true, 1},
      {"2 heads, 0.5 ms, first place without rhythm, other draws", "7200", 60000, 500, 50,
       0, {{2279, 2188}, {1975, 1896}, {1672, 1605}, {1368, 1313}}, true, 3},
  };
  for (const auto& c : cases) {
    sim::DriveModel m = *sim::FindPreset(c.preset);
    m.heads = static_cast<int>(c.zones[0].size());
    m.overheadUs = c.overheadUs;
    m.overheadJitterUs = c.jitterUs;
    m.harder.missOverheadUs = c.missUs;
    if (c.seed != 0) m.seed = c.seed;
    m.zones.clear();
    m.sectors = 0;
    std::vector<std::int64_t> starts = {0};  // sectors
    for (const std::vector<int>& lengths : c.zones) {
      sim::Zone zone;
      zone.cylinders = c.cylinders;
      zone.sectorsPerTrack = lengths[0];
      zone.headSectorsPerTrack = lengths;
      m.zones.push_back(zone);
      std::int64_t cylinder = 0;
      for (const int l : lengths) cylinder += l;
      starts.push_back(starts.back() + c.cylinders * cylinder);
    }
    EstimationContext context;
    const ProfileRecord r = Profile(m, ProfileOptions{}, context);
    ASSERT_TRUE(r.done) << c.name;
    EXPECT_LE(r.driveSeconds, 90) << c.name;
    ASSERT_EQ(r.zones.size(), c.zones.size()) << c.name;
    const std::int64_t block = r.blockBytes / 512;
    for (std::size_t z = 0; z < c.zones.size(); ++z) {
      const ProfileZone& zone = r.zones[z];
      const std::vector<int>& lengths = c.zones[z];
      const int shortest = *std::min_element(lengths.begin(), lengths.end());
      EXPECT_LE(std::llabs(zone.firstBlock * block - starts[z]), shortest)
          << c.name << ", zone " << z;
      double mean = 0;
      for (const int l : lengths) mean += l / static_cast<double>(lengths.size());
      EXPECT_NEAR(zone.mediaMBps, mean * 512 * sim::TrueRpm(m) / 60 / 1e6,
                  0.01 * zone.mediaMBps)
          << c.name << ", zone " << z;
      if (c.lengthsKnown) {
        EXPECT_EQ(zone.headSectorsPerTrack, lengths) << c.name << ", zone " << z;
      } else {
        EXPECT_EQ(zone.certainty, ZoneCertainty::kLow) << c.name << ", zone " << z;
      }
    }
  }
}

// Behind a host too slow for the finer strides every zone is still found
// with its length and boundary within the budget: places planned from what
// a place costs once the host's pace is known, strides no finer than it
// follows, more tracks where they are coarse, and, where it follows none
// that leaves a rhythm, strides short enough that every read waits a turn.
TEST(SurfaceProfile, FindsEveryZoneBehindAHostLateForFineStrides) {
  const struct {
    const char* preset;
    double overheadUs, jitterUs;
    bool latePlaces;  // late for the stride of a place too
  } cases[] = {
      {"7200", 500, 50, false},   // late for the boundaries' finer strides only
      {"7200", 1000, 100, true},  // follows coarse strides only
      {"5400", 1000, 100, true},
      {"7200", 1500, 200, true},  // follows none of five or more reads a track
  };
  for (const auto& c : cases) {
    const sim::DriveModel m = BehindAHost(c.preset, c.overheadUs, c.jitterUs);
    EstimationContext context;
    const ProfileRecord r = Profile(m, ProfileOptions{}, context);
    const std::string name = std::string(c.preset) + " " + std::to_string(c.overheadUs);
    ASSERT_TRUE(r.done) << name;
    EXPECT_LE(r.driveSeconds, 90) << name;
    if (c.latePlaces) {
      EXPECT_GT(r.cuts.placesPlanned, static_cast<int>(m.zones.size())) << name;
    }
    ExpectEveryZone(m, r, name);
  }
}

// Where every read of a place waits a turn, the boundaries go at a stride
// coarse enough for the host to follow, a turn a track rather than a turn a
// read, and pin the zones between the places down from their crossings.
TEST(SurfaceProfile, FindsEveryZoneBehindAHostThatFollowsOnlyCoarseStrides) {
  const struct {
    const char* preset;
    double overheadUs, jitterUs;
  } cases[] = {
      {"5400", 2000, 250},
      {"7200", 2200, 250},
  };
  for (const auto& c : cases) {
    const sim::DriveModel m = BehindAHost(c.preset, c.overheadUs, c.jitterUs);
    EstimationContext context;
    const ProfileRecord r = Profile(m, ProfileOptions{}, context);
    const std::string name = std::string(c.preset) + " " + std::to_string(c.overheadUs);
    ASSERT_TRUE(r.done) << name;
    EXPECT_LE(r.driveSeconds, 90) << name;
    // Fewer places than zones: the boundaries found the rest.
    EXPECT_LT(r.places.size(), m.zones.size()) << name;
    ExpectEveryZone(m, r, name);
  }
}

// A slow host with a miss overhead and noisy completions leaves places whose
// track length could not be pinned down: one near a pinned place's length is
// that zone's, not a zone of its own, and a zone whose length no place inside
// pinned down is not called sure.
sim::DriveModel NoisySlowHost(int seed) {
  sim::DriveModel m = BehindAHost("7200", 1000, 150);
  m.seed = seed;
  m.harder.missOverheadUs = 300;
  m.harder.completionJitterUs = 40;
  m.harder.completionTailShare = 0.01;
  m.harder.completionTailMinUs = 300;
  return m;
}

TEST(SurfaceProfile, NoZoneBehindANoisySlowHostIsCalledSureWrongly) {
  for (const int seed : {2, 3}) {
    const sim::DriveModel m = NoisySlowHost(seed);
    EstimationContext context;
    const ProfileRecord r = Profile(m, ProfileOptions{}, context);
    ASSERT_TRUE(r.done) << seed;
    std::vector<std::int64_t> starts;  // the zones' first blocks past the first
    std::int64_t next = 0;
    for (std::size_t z = 0; z + 1 < m.zones.size(); ++z) {
      next += static_cast<std::int64_t>(m.zones[z].cylinders) * m.heads *
              m.zones[z].sectorsPerTrack;
      starts.push_back(next);
    }
    const auto nearBoundary = [&](std::int64_t block, int spt) {
      for (const std::int64_t b : starts) {
        if (std::llabs(block - b) <= spt) return true;
      }
      return false;
    };
    const sim::DiskMechanics mechanics(m);
    for (std::size_t i = 0; i < r.zones.size(); ++i) {
      const ProfileZone& z = r.zones[i];
      if (z.certainty == ZoneCertainty::kLow) continue;
      const std::int64_t spt = z.sectorsPerTrack;
      for (const std::int64_t block :
           {z.firstBlock + spt, (z.firstBlock + z.lastBlock) / 2, z.lastBlock - spt}) {
        EXPECT_EQ(mechanics.Locate(static_cast<std::uint64_t>(block)).trackSectors, spt)
            << "seed " << seed << ", block " << block;
      }
      EXPECT_TRUE(i == 0 || nearBoundary(z.firstBlock, z.sectorsPerTrack))
          << "seed " << seed << ", block " << z.firstBlock;
      EXPECT_TRUE(i + 1 == r.zones.size() || nearBoundary(z.lastBlock + 1, z.sectorsPerTrack))
          << "seed " << seed << ", block " << z.lastBlock;
    }
  }
}

// There, too, the zones are found, all but the last one at least: the places
// planned again from what they cost so far, and a place whose length is near
// that of the next one pinned down taken for that zone.
TEST(SurfaceProfile, FindsTheZonesBehindANoisySlowHost) {
  const sim::DriveModel m = NoisySlowHost(1);
  EstimationContext context;
  const ProfileRecord r = Profile(m, ProfileOptions{}, context);
  ASSERT_TRUE(r.done);
  EXPECT_GT(r.cuts.placesPlanned, static_cast<int>(m.zones.size()));
  EXPECT_LE(r.zones.size(), m.zones.size());
  EXPECT_GE(r.zones.size() + 1, m.zones.size());
}

// Places cut short by the budget leave the end of the disk unvisited: the
// last zone found runs on over boundaries never looked for.
// Few places far apart behind a slow host: the zones between them are
// found by probes whose coarse windows need more tracks.
TEST(SurfaceProfile, FindsTheZonesBetweenFewPlacesBehindASlowHost) {
  const sim::DriveModel m = BehindAHost("7200", 1000, 100);
  EstimationContext context;
  ProfileOptions options;
  options.points = 8;
  const ProfileRecord r = Profile(m, options, context);
  ASSERT_TRUE(r.done);
  ASSERT_EQ(r.zones.size(), m.zones.size());
  for (std::size_t z = 0; z < m.zones.size(); ++z) {
    EXPECT_EQ(r.zones[z].sectorsPerTrack, m.zones[z].sectorsPerTrack) << z;
  }
}

TEST(SurfaceProfile, NoZoneOverPlacesNeverVisitedIsCalledSure) {
  const sim::DriveModel m = *sim::FindPreset("7200");
  EstimationContext context;
  ProfileOptions options;
  options.points = 400;
  const ProfileRecord r = Profile(m, options, context);
  ASSERT_TRUE(r.done);
  ASSERT_LT(static_cast<int>(r.places.size()), r.cuts.placesPlanned);
  ASSERT_FALSE(r.zones.empty());
  EXPECT_EQ(r.zones.back().certainty, ZoneCertainty::kLow);
  EXPECT_EQ(r.zones.back().doubt, ZoneDoubt::kOpenBoundary);
}

// A host that follows no stride of five or more reads a track: strides short
// enough that every read waits one turn still give a rhythm, and more than
// a third of the zones within the budget.
TEST(SurfaceProfile, BehindAHostThatFollowsNoUsefulStrideEveryReadWaitsATurn) {
  const sim::DriveModel m = BehindAHost("5400", 2000, 250);
  EstimationContext context;
  const ProfileRecord r = Profile(m, ProfileOptions{}, context);
  ASSERT_TRUE(r.done);
  EXPECT_LE(r.driveSeconds, 90);
  const sim::DiskMechanics mechanics(m);
  int right = 0;
  for (const ProfileZone& z : r.zones) {
    const std::int64_t middle = (z.firstBlock + z.lastBlock) / 2;
    right += mechanics.Locate(static_cast<std::uint64_t>(middle)).trackSectors ==
             z.sectorsPerTrack;
  }
  EXPECT_GT(right, static_cast<int>(m.zones.size()) / 3);
}

// A host that stalls one command in ten by up to 2 ms: every zone, its
// length and boundary, and the seeks timed from its track starts, as on a
// calm host.
TEST(SurfaceProfile, AHostThatStallsReadsMisleadsNeitherZonesNorSeeks) {
  sim::DriveModel m = SmallDisk();
  m.harder.hiccupShare = 0.1;
  m.harder.hiccupMinUs = 50;
  m.harder.hiccupMaxUs = 2000;
  EstimationContext context;
  ProfileOptions options;
  options.points = 12;
  const ProfileRecord r = Profile(m, options, context);
  ASSERT_TRUE(r.done);
  EXPECT_NE(context.m_allText.find("読み出しが時々止まる"), std::string::npos);
  ASSERT_EQ(r.zones.size(), 3u);
  const std::int64_t starts[] = {0, 3000LL * 2 * 2000, 3000LL * 2 * 2000 + 2000LL * 2 * 1800};
  const int lengths[] = {2000, 1800, 1500};
  for (int z = 0; z < 3; ++z) {
    EXPECT_EQ(r.zones[z].sectorsPerTrack, lengths[z]) << z;
    EXPECT_LE(std::llabs(r.zones[z].firstBlock - starts[z]), lengths[z]) << z;
    EXPECT_NE(r.zones[z].certainty, ZoneCertainty::kLow) << z;
  }
  EXPECT_GT(SureSeeksNearTheModel(m, r, 0.05), 10);
}

// The desktop disk on hosts that stall one command in ten or in two
// hundred: the zones not in doubt with their lengths and boundaries within a
// track, and with the preset's draws every zone; the seeks called sure within
// 5 % of the drive's, the time before a read within a few blocks of it, and
// no serpentine layout made up of a stalled seek.
TEST(SurfaceProfile, ABusyHostLeavesEveryZoneAndSeekOfTheDesktopDisk) {
  const struct {
    double share;
    std::uint64_t seed;  // 0: the preset's
  } cases[] = {{0.1, 0},  {0.1, 2},  {0.1, 3},  {0.1, 4},  {0.1, 5},
               {0.1, 13}, {0.1, 17}, {0.1, 22}, {0.005, 0}};
  for (const auto& [share, seed] : cases) {
    SCOPED_TRACE(testing::Message() << share << " seed " << seed);
    sim::DriveModel m = *sim::FindPreset("7200");
    if (seed != 0) m.seed = seed;
    m.harder.hiccupShare = share;
    m.harder.hiccupMinUs = 50;
    m.harder.hiccupMaxUs = 2000;
    EstimationContext context;
    const ProfileRecord r = Profile(m, ProfileOptions{}, context);
    ASSERT_TRUE(r.done);
    std::vector<std::int64_t> starts;
    std::int64_t first = 0;
    for (const sim::Zone& zone : m.zones) {
      starts.push_back(first);
      first += static_cast<std::int64_t>(zone.cylinders) * m.heads * zone.sectorsPerTrack;
    }
    starts.push_back(first);
    const auto zoneOf = [&](std::int64_t block) {
      return static_cast<std::size_t>(
          std::upper_bound(starts.begin(), starts.end(), block) - starts.begin() - 1);
    };
    if (seed == 0) {
      EXPECT_EQ(r.zones.size(), m.zones.size());
    }
    for (const ProfileZone& z : r.zones) {
      if (seed != 0 && z.certainty == ZoneCertainty::kLow) continue;
      const std::size_t t = zoneOf((z.firstBlock + z.lastBlock) / 2);
      const int spt = m.zones[t].sectorsPerTrack;
      EXPECT_EQ(z.sectorsPerTrack, spt) << z.firstBlock;
      EXPECT_LE(std::llabs(z.firstBlock - starts[t]), spt) << z.firstBlock;
      EXPECT_LE(std::llabs(z.lastBlock + 1 - starts[t + 1]),
                t + 1 < m.zones.size() ? m.zones[t + 1].sectorsPerTrack : 0)
          << z.lastBlock;
    }
    const sim::DiskMechanics mechanics(m);
    int sure = 0;
    for (const SeekPoint& s : r.seeks) {
      if (!s.sure) continue;
      ++sure;
      const double model = ModelSeekMs(m, mechanics, s);
      EXPECT_NEAR(s.seekMs, model, 0.05 * model) << s.distanceTracks;
    }
    if (seed == 0) {
      EXPECT_GT(sure, 10);
    }
    EXPECT_NEAR(r.overheadMs, m.overheadUs / 1000, 0.05);
    EXPECT_NE(r.layout, TrackLayout::kSerpentine);
  }
}

// Stalls on one command in seven by up to 4 ms leave places whose starts
// could not be pinned down and whose lengths are a sector or two off: a
// boundary fitted with such a length lies a track away as often as not,
// and the zones beside it are not called sure.
TEST(SurfaceProfile, NoZoneBesideALengthNotPinnedDownIsCalledSure) {
  sim::DriveModel m = *sim::FindPreset("5400");
  m.harder.hiccupShare = 0.15;
  m.harder.hiccupMinUs = 50;
  m.harder.hiccupMaxUs = 4000;
  EstimationContext context;
  const ProfileRecord r = Profile(m, ProfileOptions{}, context);
  ASSERT_TRUE(r.done);
  // A search probe that neither length fits runs again: taken as it came,
  // such probes sent the search the wrong way and a third of the zones
  // were never found.
  EXPECT_GE(r.zones.size(), 10u);
  // Each zone's first sector, and the inner zone's length at each boundary.
  std::vector<std::pair<std::int64_t, int>> starts;
  std::int64_t sector = 0;
  for (const sim::Zone& zone : m.zones) {
    starts.push_back({sector, zone.sectorsPerTrack});
    sector += static_cast<std::int64_t>(zone.cylinders) * m.heads * zone.sectorsPerTrack;
  }
  const auto onBoundary = [&](std::int64_t block) {
    for (const auto& [first, spt] : starts) {
      if (std::llabs(block - first) <= spt) return true;
    }
    return block == sector;
  };
  const sim::DiskMechanics mechanics(m);
  for (const ProfileZone& z : r.zones) {
    if (z.certainty == ZoneCertainty::kLow) continue;
    EXPECT_EQ(mechanics.Locate(static_cast<std::uint64_t>(z.firstBlock)).trackSectors,
              z.sectorsPerTrack);
    EXPECT_TRUE(onBoundary(z.firstBlock)) << z.firstBlock;
    EXPECT_TRUE(onBoundary(z.lastBlock + 1)) << z.lastBlock;
  }
}

// Timed by step for the benchmarks, the run reads the same and finds the
// same; its three parts hold all of its drive time.
TEST(SurfaceProfile, TimedByStepItRunsAlikeAndItsPartsHoldItsTime) {
  EstimationContext context;
  const ProfileRecord plain = Profile(SmallDisk(), ProfileOptions{}, context);
  ProfileOptions options;
  options.timeSteps = true;
  EstimationContext timedContext;
  const ProfileRecord timed = Profile(SmallDisk(), options, timedContext);
  EXPECT_TRUE(plain.steps.empty());
  EXPECT_EQ(timed.driveSeconds, plain.driveSeconds);
  ASSERT_EQ(timed.zones.size(), plain.zones.size());
  for (std::size_t z = 0; z < plain.zones.size(); ++z) {
    EXPECT_EQ(timed.zones[z].firstBlock, plain.zones[z].firstBlock) << z;
  }
  double parts = 0;
  for (const StepSeconds& s : timed.steps) {
    const std::string name = s.name;
    if (name == "places" || name == "boundaries" || name == "seeks") parts += s.total;
  }
  EXPECT_NEAR(parts, timed.driveSeconds, 1e-3);
}

TEST(SurfaceProfile, StaysWithinItsBudgetAndTheRange) {
  EstimationContext context;
  ProfileOptions options;
  options.budgetSeconds = 5;
  options.fromByte = 1000000000;
  options.toByte = 5000000000;
  double seconds = 0;
  const ProfileRecord r = Profile(*sim::FindPreset("7200"), options, context, &seconds);
  ASSERT_TRUE(r.done);
  // The part after the budget ran out is one random read at most.
  EXPECT_LT(r.driveSeconds, 5.1);
  ASSERT_FALSE(r.zones.empty());
  EXPECT_EQ(r.zones.front().firstBlock, 1000000000 / 512);
  EXPECT_EQ(r.zones.back().lastBlock, 5000000000 / 512 - 1);
  for (const ProfilePlace& p : r.places) {
    EXPECT_GE(p.offset, 1000000000);
    EXPECT_LT(p.offset, 5000000000);
  }
}

// A disk that retries every read for seconds: the first probe knows no
// pace yet, and would run on past the budget for its hundreds of reads.
TEST(SurfaceProfile, ADriveOfSecondsAReadStaysWithinTheBudgetAndSaysWhatWasCut) {
  sim::DriveModel m = *sim::FindPreset("7200");
  m.overheadUs = 10000000;
  m.overheadJitterUs = 0;
  EstimationContext context;
  double seconds = 0;
  const ProfileRecord r = Profile(m, ProfileOptions{}, context, &seconds);
  ASSERT_TRUE(r.done);
  EXPECT_LE(seconds, 90);
  EXPECT_LE(r.driveSeconds, 90);
  EXPECT_TRUE(ProfileWasCut(r));
  EXPECT_GT(r.cuts.readsStopped, 0);
  EXPECT_NE(context.m_resultText.find("予算で省いた分"), std::string::npos);
}

TEST(SurfaceProfile, ARunWithinItsBudgetCutsNothing) {
  EstimationContext context;
  ProfileOptions options;
  options.points = 8;
  const ProfileRecord r = Profile(SmallDisk(), options, context);
  ASSERT_TRUE(r.done);
  EXPECT_FALSE(ProfileWasCut(r));
  EXPECT_EQ(context.m_resultText.find("予算で省いた分"), std::string::npos);
}

TEST(SurfaceProfile, ADriveThatCannotBeReadEndsTheRunAsFailed) {
  sim::SimulatedPlatform machine;
  machine.AddDrive(0, SmallDisk());
  machine.FailOpen(0);
  PlatformOverride use(machine);
  EstimationContext context;
  context.m_selectedDrive = 0;
  ProfileRecord r;
  RunSurfaceProfile(context, ProfileOptions{}, &r);
  EXPECT_FALSE(r.done);
  EXPECT_TRUE(r.places.empty());
}

TEST(SurfaceProfile, RangeOutsideTheDiskIsRefused) {
  ProfileOptions o;
  o.fromByte = 10;
  o.toByte = 10;
  EXPECT_FALSE(CheckProfileRange(o, 100).empty());
  o.toByte = 101;
  EXPECT_FALSE(CheckProfileRange(o, 100).empty());
  o.toByte = -1;
  EXPECT_TRUE(CheckProfileRange(o, 100).empty());
}

}  // namespace
// Zones that come in runs of as many tracks, each run ended by one a few
// tracks shorter, and the preset's zones behind a host that delays one
// command in ten: a boundary forecast from the zones before it lies off by
// less than a probe, or a stall makes a probe next to it fit neither zone,
// which then must not decide where the boundary lies. Every zone keeps its
// own length.
TEST(SurfaceProfile, ProbesNextToAForecastBoundaryLoseNoZone) {
  sim::DriveModel runs = *sim::FindPreset("7200");
  runs.heads = 2;
  runs.zones.clear();
  for (int z = 0; z < 60; ++z) {
    sim::Zone zone;
    zone.cylinders = z % 3 == 2 ? 2998 : 3000;
    zone.sectorsPerTrack = 2400 - 15 * z;
    runs.zones.push_back(zone);
  }
  runs.sectors = 0;
  sim::DriveModel busy = *sim::FindPreset("7200");
  busy.harder.hiccupShare = 0.1;
  busy.harder.hiccupMinUs = 50;
  busy.harder.hiccupMaxUs = 2000;
  for (const sim::DriveModel& m : {runs, busy}) {
    std::vector<std::int64_t> starts = {0};
    for (const sim::Zone& zone : m.zones) {
      starts.push_back(starts.back() +
                       static_cast<std::int64_t>(m.heads) * zone.cylinders * zone.sectorsPerTrack);
    }
    EstimationContext context;
    const ProfileRecord r = Profile(m, ProfileOptions{}, context);
    ASSERT_TRUE(r.done);
    ASSERT_EQ(r.zones.size(), m.zones.size());
    for (std::size_t z = 0; z < r.zones.size(); ++z) {
      EXPECT_EQ(r.zones[z].sectorsPerTrack, m.zones[z].sectorsPerTrack) << z;
      const bool within =
          std::llabs(r.zones[z].firstBlock - starts[z]) <= m.zones[z].sectorsPerTrack;
      EXPECT_TRUE(within || r.zones[z].certainty == ZoneCertainty::kLow) << z;
    }
  }
}

// Tracks far longer than a probe reaches show no rhythm: the places there
// measure nothing, and the zone found further in must not be stretched over
// them as a sure one. On a loaded host the emulated disk's places did the
// same, and the whole disk came out one zone of its last length, called sure.
TEST(SurfaceProfile, NoZoneOverPlacesThatShowedNoRhythmIsCalledSure) {
  sim::DriveModel m = *sim::FindPreset("7200");
  m.zones.clear();
  sim::Zone unseen;
  unseen.cylinders = 4000;
  unseen.sectorsPerTrack = 40000;
  sim::Zone seen;
  seen.cylinders = 40000;
  seen.sectorsPerTrack = 1500;
  m.zones = {unseen, seen};
  EstimationContext context;
  const ProfileRecord r = Profile(m, ProfileOptions{}, context);
  ASSERT_TRUE(r.done);
  ASSERT_FALSE(r.zones.empty());
  EXPECT_EQ(r.zones.front().firstBlock, 0);
  EXPECT_EQ(r.zones.front().certainty, ZoneCertainty::kLow);
}

}  // namespace qv
