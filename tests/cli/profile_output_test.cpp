// The surface profile's JSON and CSV of a disk whose heads each have a
// track length of their own: each zone's and each place's heads' lengths.
#include "ui/cli/profile_output.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace qv::cli {
namespace {

TEST(ProfileOutput, EachHeadsOwnLengthGoesWithItsZoneAndPlace) {
  ProfileRecord r;
  r.done = true;
  r.toByte = 1000000;
  ProfilePlace each;
  each.mbps = 80;
  each.period.misfit = PeriodMisfit::kNone;
  each.period.sectorsPerTrack = 2234;
  each.period.periodMs = 60000.0 / 7200;
  each.headSectorsPerTrack = {2188, 2279};
  ProfilePlace one = each;
  one.offset = 512000;
  one.headSectorsPerTrack.clear();
  r.places = {each, one};
  ProfileZone heads;
  heads.sectorsPerTrack = 2234;
  heads.headSectorsPerTrack = {2279, 2188};
  ProfileZone plain;
  plain.sectorsPerTrack = 1975;
  r.zones = {heads, plain};
  const auto json = nlohmann::json::parse(ProfileJson(r, "1", ""));
  EXPECT_EQ(json["zones"][0]["headSectorsPerTrack"], nlohmann::json({2279, 2188}));
  EXPECT_TRUE(json["zones"][1]["headSectorsPerTrack"].is_null());
  EXPECT_EQ(json["curve"][0]["headSectorsPerTrack"], nlohmann::json({2188, 2279}));
  EXPECT_TRUE(json["curve"][1]["headSectorsPerTrack"].is_null());
  EXPECT_EQ(ProfileCsv(r),
            "offset_bytes,percent,mb_per_s,sectors_per_track,rpm,head_sectors_per_track\n"
            "0,0.000,80.000,2234,7200.0,2188/2279\n"
            "512000,51.200,80.000,2234,7200.0,\n");
}

}  // namespace

// A seek found by one search has no spread of its own: none is shown,
// rather than a spread of nothing.
TEST(ProfileOutput, ASeekShowsTheSpreadItWasSettledWith) {
  ProfileRecord r;
  r.done = true;
  r.toByte = 1000000;
  SeekPoint settled;
  settled.seekMs = 4.2;
  settled.spreadMs = 0.03;
  SeekPoint searched = settled;
  searched.spreadMs = 0;
  searched.sure = false;
  r.seeks = {settled, searched};
  const auto json = nlohmann::json::parse(ProfileJson(r, "1", ""));
  EXPECT_DOUBLE_EQ(json["seek"]["curve"][0]["spreadMs"].get<double>(), 0.03);
  EXPECT_TRUE(json["seek"]["curve"][1]["spreadMs"].is_null());
}

}  // namespace qv::cli
