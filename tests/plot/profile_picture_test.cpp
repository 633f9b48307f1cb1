// The picture of a surface profile: what is in doubt never looks like what
// is sure, on a small record of three zones and three seeks.
#include "ui/plot/profile_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qv::plot {
namespace {

// Builds a zone whose block range includes both ends. The media rate follows from the track
// length: 2000 sectors of 512 bytes at 120 turns a second give 122.88 MB/s. The factor 512.0 keeps
// the sum in floating point.
ProfileZone Zone(std::int64_t first, std::int64_t last, int spt,
                 ZoneCertainty certainty) {
  ProfileZone z;
  z.firstBlock = first;
  z.lastBlock = last;
  z.sectorsPerTrack = spt;
  z.rpm = 7200;
  z.mediaMBps = spt * 512.0 * 7200 / 60 / 1e6;
  z.places = 2;
  z.certainty = certainty;
  return z;
}

SeekPoint Seek(double tracks, double ms, bool sure) {
  SeekPoint s;
  s.distanceTracks = tracks;
  s.seekMs = ms;
  s.sure = sure;
  return s;
}

// A finished record of 1000000 blocks in three adjoining zones. The first zone is always sure and
// the third always medium; the caller picks the grading of the second and whether the middle seek
// is sure. Tests that want every zone sure must raise the third one themselves.
ProfileRecord Record(ZoneCertainty second, bool middleSeekSure) {
  ProfileRecord r;
  r.done = true;
  r.description = "QVSIM DT7200-500G";
  r.toByte = 1000000LL * 512;
  r.zones = {Zone(0, 299999, 2000, ZoneCertainty::kHigh),
             Zone(300000, 699999, 1800, second),
             Zone(700000, 999999, 1500, ZoneCertainty::kMedium)};
  ProfilePlace place;
  place.mbps = 120;
  r.places = {place};
  r.seeks = {Seek(1, 1, true), Seek(100, 3, middleSeekSure), Seek(10000, 12, true)};
  return r;
}

// The content of the first <g class="`name`"> after `from`; empty if none.
std::string Group(const std::string& svg, const std::string& name,
                  std::size_t from = 0) {
  const std::string open = "<g class=\"" + name + "\">";
  const std::size_t at = svg.find(open, from);
  if (at == std::string::npos) return {};
  // Ends at the first closing tag, so the content comes back whole only for groups without groups
  // inside them.
  const std::size_t end = svg.find("</g>", at);
  return svg.substr(at + open.size(), end - at - open.size());
}

// Returns the value of the first such attribute in the text, or an empty string if there is none.
// The leading space and the closing =" make the name match as a whole, so "stroke" does not hit
// "stroke-dasharray".
std::string Attribute(const std::string& element, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const std::size_t at = element.find(key);
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size();
  return element.substr(start, element.find('"', start) - start);
}

TEST(ProfilePicture, AZoneInDoubtIsDrawnUnlikeASureOne) {
  const std::string svg = ProfilePictureSvg(Record(ZoneCertainty::kLow, true), "0.1.5");
  // The media rates use the same group classes, so the search for track lengths starts at that
  // plot's own id.
  const std::size_t tracks = svg.find("id=\"track-length\"");
  ASSERT_NE(tracks, std::string::npos);
  const std::string sure = Group(svg, "zone-steps high", tracks);
  const std::string low = Group(svg, "zone-steps low", tracks);
  const std::string medium = Group(svg, "zone-steps medium", tracks);
  ASSERT_FALSE(sure.empty());
  ASSERT_FALSE(low.empty());
  ASSERT_FALSE(medium.empty());
  // Colour and dash pattern are compared as one string, so two gradings count as different when
  // either of them differs.
  const auto look = [](const std::string& g) {
    return Attribute(g, "stroke") + " " + Attribute(g, "stroke-dasharray");
  };
  EXPECT_NE(look(low), look(sure));
  EXPECT_NE(look(medium), look(sure));
  EXPECT_NE(look(medium), look(low));
  EXPECT_EQ(Attribute(sure, "stroke-dasharray"), "none");
  // The grading is written over the zones in doubt, not over the sure one.
  EXPECT_NE(low.find(">不確か</text>"), std::string::npos);
  EXPECT_NE(medium.find(">ほぼ確実</text>"), std::string::npos);
  EXPECT_EQ(sure.find("</text>"), std::string::npos);
  // The summary counts all three zones but lists just the doubtful ones: one medium and one low.
  EXPECT_NE(svg.find("3 区画 (ほぼ確実 1、不確か 1)"), std::string::npos);
  // The media rates too, and the legend names both gradings in both rows.
  EXPECT_FALSE(Group(svg, "zone-steps low").empty());
  for (const char* item : {"媒体速度 (不確か)", "媒体速度 (ほぼ確実)", "トラック長 (不確か)",
                           "トラック長 (ほぼ確実)"}) {
    EXPECT_NE(svg.find(item), std::string::npos) << item;
  }
}

// The zones play no part here; the middle seek of 100 tracks is the one in doubt. It must be a
// white dot with a black outline, beside the solid black of the sure ones.
TEST(ProfilePicture, ASeekInDoubtIsHollowAndOffTheCurve) {
  const std::string svg = ProfilePictureSvg(Record(ZoneCertainty::kHigh, false), "0.1.5");
  const std::string sure = Group(svg, "seek sure");
  const std::string unsure = Group(svg, "seek unsure");
  ASSERT_FALSE(sure.empty());
  ASSERT_FALSE(unsure.empty());
  EXPECT_EQ(Attribute(sure, "fill"), "#000000");
  EXPECT_EQ(Attribute(unsure, "fill"), "#ffffff");
  EXPECT_EQ(Attribute(unsure, "stroke"), "#000000");
  EXPECT_NE(svg.find("シーク (不確か"), std::string::npos);
  // The curve joins the two sure seeks only.
  const std::size_t seeks = svg.find("id=\"seek-curve\"");
  ASSERT_NE(seeks, std::string::npos);
  const std::size_t line = svg.find("<polyline", seeks);
  ASSERT_NE(line, std::string::npos);
  // Cuts out the first polyline after the seek plot's id, up to the end of its tag, so a later
  // element cannot supply the points.
  const std::string points = Attribute(svg.substr(line, svg.find("/>", line) - line), "points");
  // Each point is written as x,y and so holds one comma. Two commas mean that the curve runs from
  // the 1-track seek straight to the 10000-track seek, without the doubtful one between them.
  EXPECT_EQ(std::count(points.begin(), points.end(), ','), 2) << points;
}

TEST(ProfilePicture, AllSureLooksAsBefore) {
  ProfileRecord r = Record(ZoneCertainty::kHigh, true);
  // Record always grades the third zone medium, so it is raised here to leave nothing in doubt.
  r.zones[2].certainty = ZoneCertainty::kHigh;
  const std::string svg = ProfilePictureSvg(r, "0.1.5");
  EXPECT_TRUE(Group(svg, "zone-steps low").empty());
  EXPECT_TRUE(Group(svg, "zone-steps medium").empty());
  EXPECT_TRUE(Group(svg, "seek unsure").empty());
  // Neither grading word may appear anywhere in the picture, the legend included.
  for (const char* absent : {"不確か", "ほぼ確実"}) {
    EXPECT_EQ(svg.find(absent), std::string::npos) << absent;
  }
  // Matching up to the closing tag shows that no count of doubtful zones follows the number.
  EXPECT_NE(svg.find(">3 区画</text>"), std::string::npos);
}

// Heads of their own lengths: each head's step beside the mean's, and a
// note that says which is which.
TEST(ProfilePicture, EachHeadsOwnLengthIsAStepOfItsOwn) {
  // Counts the sure step groups between the ids of the track plot and the seek plot. When find has
  // no further match it returns npos, the largest value, so the comparison with the end also stops
  // the loop.
  const auto stepsInTrackPlot = [](const std::string& svg) {
    const std::size_t from = svg.find("id=\"track-length\"");
    const std::size_t to = svg.find("id=\"seek-curve\"");
    int n = 0;
    for (std::size_t at = svg.find("<g class=\"zone-steps high\">", from); at < to;
         at = svg.find("<g class=\"zone-steps high\">", at + 1)) {
      ++n;
    }
    return n;
  };
  ProfileRecord r = Record(ZoneCertainty::kHigh, true);
  r.zones[2].certainty = ZoneCertainty::kHigh;
  // Without lengths per head, all three sure zones share a single group of steps.
  EXPECT_EQ(stepsInTrackPlot(ProfilePictureSvg(r, "0.1.5")), 1);
  // The head lengths average to the zone's own value, 2000 here and 1800 in the next zone. The
  // third zone has none.
  r.zones[0].headSectorsPerTrack = {2050, 1950};
  r.zones[1].headSectorsPerTrack = {1850, 1750};
  const std::string svg = ProfilePictureSvg(r, "0.1.5");
  // One group for the mean and one for each of the two heads.
  EXPECT_EQ(stepsInTrackPlot(svg), 3);
  EXPECT_NE(svg.find("ヘッドごとに長さが違う (細線は各ヘッド、太線は平均)"), std::string::npos);
}

}  // namespace
}  // namespace qv::plot
