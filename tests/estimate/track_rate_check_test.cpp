// A place's streaming rate against the media rate of its own rhythm, and
// what the profile makes of places behind a read-ahead whose rhythm is a
// cache's.
#include "estimate/track_rate_check.h"

#include <gtest/gtest.h>

#include "estimate/estimation_context.h"
#include "estimate/surface_profile.h"
#include "platform/sim/disk_mechanics.h"
#include "platform/sim/drive_presets.h"
#include "platform/sim/simulated_platform.h"
#include "tests/support/platform_override.h"

namespace qv {
namespace {

ProbePeriod Period(int sectors, double rpm) {
  ProbePeriod p;
  p.misfit = PeriodMisfit::kNone;
  p.sectorsPerTrack = sectors;
  p.periodMs = 60000 / rpm;
  return p;
}

TEST(TrackRateCheck, TellsRatesThatNoTrackOfTheRhythmStreams) {
  // 2000 sectors at 7200 rpm stream 122.88 MB/s.
  const ProbePeriod track = Period(2000, 7200);
  ProbePeriod misfit = track;
  misfit.misfit = PeriodMisfit::kNoRhythm;
  const struct {
    const char* name;
    double mbps;
    ProbePeriod period;
    bool belies;
  } cases[] = {
      {"the media rate", 122.88, track, false},
      {"track switches take a share", 90, track, false},
      {"within the noise above", 134, track, false},
      {"far above", 140, track, true},
      {"a cache's short rhythm", 140, Period(410, 22000), true},
      {"a host path slower than the media", 40, track, false},
      {"no rate read", 0, track, false},
      {"no rhythm", 500, misfit, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RateBeliesTrack(c.mbps, c.period), c.belies) << c.name;
  }
}

// A 7200 rpm disk whose read-ahead goes on after each read, behind a host
// path of `overheadUs` per command.
sim::DriveModel ContinuingBehindAHost(double overheadUs) {
  sim::DriveModel m = *sim::FindPreset("7200");
  m.harder.missOverheadUs = 400;
  m.harder.readAheadSectors = 384;
  m.harder.readAheadPolicy = sim::ReadAheadPolicy::kContinue;
  m.harder.cacheHitUs = 15;
  m.overheadUs = overheadUs;
  m.overheadJitterUs = 25;
  return m;
}

TEST(TrackRateCheck, NoZoneIsFormedNorGradedFromACachesRhythmAsFromTracks) {
  for (const double overheadUs : {250.0, 500.0}) {
    const sim::DriveModel m = ContinuingBehindAHost(overheadUs);
    sim::SimulatedPlatform machine;
    machine.AddDrive(0, m);
    PlatformOverride use(machine);
    EstimationContext context;
    context.m_selectedDrive = 0;
    ProfileRecord r;
    RunSurfaceProfile(context, ProfileOptions{}, &r);
    ASSERT_TRUE(r.done) << overheadUs;
    const sim::DiskMechanics mechanics(m);
    for (const ProfileZone& z : r.zones) {
      const int length = static_cast<int>(
          mechanics.Locate(static_cast<std::uint64_t>(z.firstBlock)).trackSectors);
      if (z.sectorsPerTrack == length) continue;
      EXPECT_EQ(z.certainty, ZoneCertainty::kLow) << overheadUs << ", " << z.firstBlock;
      EXPECT_EQ(z.doubt, ZoneDoubt::kRateBelied) << overheadUs << ", " << z.firstBlock;
    }
    // Not a time of the platter's where a cache answered the reads after
    // the lead.
    EXPECT_NE(r.overheadMs, 0) << overheadUs;
  }
}

}  // namespace
}  // namespace qv
