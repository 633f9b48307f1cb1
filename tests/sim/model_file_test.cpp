// Drive models from JSON text and files.
#include "platform/sim/model_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/sim/drive_presets.h"

namespace qv::sim {
namespace {

// No preset is named, so the values checked here come from the text itself. Beyond plain numbers
// it covers what a reader could lose on the way: comments inside the JSON, integers at the top of
// their range, spaces inside strings and keys left out.
TEST(ModelFileTest, ReadsEveryFieldOfARotatingModel) {
  const char* text = R"({
    // comments are allowed
    "name": "mine", "description": "two zones",
    "rpm": 7200.5, "heads": 4,
    "zones": [{"cylinders": 3000, "sectorsPerTrack": 1800},
              {"cylinders": 2000, "sectorsPerTrack": 900,
               "trackSkew": 120, "cylinderSkew": 0}],
    "headSwitchMs": 0.9,
    "seek": {"trackToTrackMs": 0.8, "kneeCylinders": 900, "kneeMs": 6,
             "fullStrokeMs": 16},
    "overheadUs": 45, "overheadJitterUs": 12, "seed": 18446744073709551615,
    "lastBlockAddress": 4294967295,
    "identity": {"vendor": " V ", "product": "P  ", "revision": "1",
                 "serial": "  S1 ", "busType": 7},
    "rawDescriptor": "28 00 00 00 ff"
  })";
  DriveModel model;
  std::string error;
  ASSERT_TRUE(ParseDriveModel(text, &model, &error)) << error;
  EXPECT_EQ(model.name, "mine");
  EXPECT_EQ(model.description, "two zones");
  EXPECT_EQ(model.rpm, 7200.5);
  EXPECT_EQ(model.heads, 4);
  ASSERT_EQ(model.zones.size(), 2u);
  EXPECT_EQ(model.zones[0].cylinders, 3000);
  EXPECT_EQ(model.zones[0].sectorsPerTrack, 1800);
  // Zone 0 names no skew and its field stays empty, so a skew left out can be told from one that
  // was given.
  EXPECT_FALSE(model.zones[0].trackSkew);
  EXPECT_EQ(model.zones[1].trackSkew, 120);
  // An explicit 0 is a value of its own: an empty optional would compare unequal to 0.
  EXPECT_EQ(model.zones[1].cylinderSkew, 0);
  EXPECT_EQ(model.headSwitchMs, 0.9);
  EXPECT_EQ(model.seek.trackToTrackMs, 0.8);
  EXPECT_EQ(model.seek.kneeCylinders, 900);
  EXPECT_EQ(model.seek.kneeMs, 6);
  EXPECT_EQ(model.seek.fullStrokeMs, 16);
  EXPECT_EQ(model.overheadUs, 45);
  EXPECT_EQ(model.overheadJitterUs, 12);
  // 2^64 - 1 has no exact double; the nearest is 2^64. The equality holds only if the number stays
  // an integer from text to field.
  EXPECT_EQ(model.seed, 18446744073709551615ull);
  EXPECT_EQ(model.lastBlockAddress, 0xFFFFFFFFu);
  // Leading and trailing spaces survive as typed, neither trimmed nor padded.
  EXPECT_EQ(model.identity.vendor, " V ");
  EXPECT_EQ(model.identity.product, "P  ");
  EXPECT_EQ(model.identity.revision, "1");
  EXPECT_EQ(model.identity.serial, "  S1 ");
  EXPECT_EQ(model.identity.busType, kBusTypeUsb);
  // Each pair of hex digits becomes one byte, in either case: "ff" gives 0xFF.
  EXPECT_EQ(model.rawDescriptor,
            (std::vector<std::uint8_t>{0x28, 0, 0, 0, 0xFF}));
}

// One model takes four parses in a row. Each success replaces it whole, so nothing set by one text
// may show up after the next.
TEST(ModelFileTest, StartsFromAPresetOrDescribesAFlatDevice) {
  DriveModel model;
  std::string error;
  ASSERT_TRUE(ParseDriveModel(
      R"({"preset": "7200", "seed": 42, "seek": {"kneeMs": 7}})", &model,
      &error))
      << error;
  DriveModel expected = *FindPreset("7200");
  EXPECT_EQ(model.seed, 42u);
  // A nested object is merged field by field: naming only kneeMs leaves the preset's other seek
  // times in place.
  EXPECT_EQ(model.seek.kneeMs, 7);
  EXPECT_EQ(model.seek.fullStrokeMs, expected.seek.fullStrokeMs);
  EXPECT_EQ(model.zones.size(), expected.zones.size());
  EXPECT_EQ(model.identity.product, expected.identity.product);

  // Blocks larger than a sector, and an answer beyond 32 bits.
  ASSERT_TRUE(ParseDriveModel(
      R"({"preset": "7200", "logicalBlockBytes": 4096,
          "lastBlockAddress": 5000000000})",
      &model, &error))
      << error;
  EXPECT_EQ(model.logicalBlockBytes, 4096u);
  // 5000000000 lies above 2^32 - 1 = 4294967295, so a 32-bit field would wrap it.
  EXPECT_EQ(model.lastBlockAddress, 5000000000u);
  EXPECT_EQ(PhysicalBlockBytes(model), 4096u);  // the logical block
  ASSERT_TRUE(ParseDriveModel(
      R"({"preset": "7200_512e", "unitAttentions": 2})",
      &model, &error))
      << error;
  EXPECT_EQ(PhysicalBlockBytes(model), 4096u);
  // Back to 512 although the parse before set 4096: the preset starts the model afresh.
  EXPECT_EQ(model.logicalBlockBytes, 512u);
  EXPECT_EQ(model.unitAttentions, 2);

  ASSERT_TRUE(ParseDriveModel(
      R"({"name": "flash", "rpm": 0, "sectors": 1000, "latencyUs": 50})",
      &model, &error))
      << error;
  // With rpm 0 the size comes from sectors, not from zones and heads.
  EXPECT_FALSE(IsRotating(model));
  EXPECT_EQ(SectorCount(model), 1000u);
  EXPECT_EQ(model.latencyUs, 50);
}

TEST(ModelFileTest, LoadsAFileAndNamesItInErrors) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "qv_sim_model_test.json";
  {
    // The inner block closes the stream, so the text is on disk before the loader opens the file.
    std::ofstream file(path, std::ios::binary);
    file << R"({"preset": "5400", "name": "from file"})";
  }
  DriveModel model;
  std::string error;
  ASSERT_TRUE(LoadDriveModel(path.string(), &model, &error)) << error;
  // The file's own name wins over the preset's, while the speed still comes from the preset.
  EXPECT_EQ(model.name, "from file");
  EXPECT_EQ(TrueRpm(model), 5400);
  {
    // Opening for output empties the file first, so only this unfinished object is left in it.
    std::ofstream file(path, std::ios::binary);
    file << R"({"preset": "5400",)";
  }
  EXPECT_FALSE(LoadDriveModel(path.string(), &model, &error));
  EXPECT_NE(error.find(path.string()), std::string::npos) << error;
  // Removing the file also sets up the last case, a path that leads nowhere.
  std::filesystem::remove(path);
  EXPECT_FALSE(LoadDriveModel(path.string(), &model, &error));
  EXPECT_NE(error.find("no such file"), std::string::npos) << error;
}

TEST(ModelFileTest, RefusesBadTextAndLeavesTheModelAlone) {
  using namespace std::string_literals;
  struct Case {
    // A std::string rather than a char pointer, because the last case holds a NUL byte and a
    // pointer would end the text there.
    std::string text;
    const char* message;  // part of the error
  };
  // The cases run from broken syntax over unknown names and wrong types to values out of range.
  // Some sit just past a limit: 18446744073709551616 is 2^64, one more than 64 bits hold, and 256
  // unit attentions is one too many. The disk with 255 heads has about 2.5e16 sectors against
  // 2^48, about 2.8e14, though the message is about the product and not one field. In the last
  // text the literal is split after \0, since "\000" would be read as a single octal escape.
  const Case cases[] = {
      {R"({"rpm": 7200,)", "parse error"},
      {R"([1, 2])", "must be a JSON object"},
      {R"({"rpn": 7200})", "'rpn' is not a known field"},
      {R"({"preset": "7200", "heads": "two"})", "'heads' must be a whole number"},
      {R"({"preset": "7200", "heads": 2.5})", "'heads' must be a whole number"},
      {R"({"preset": "7200", "rpm": "fast"})", "'rpm' must be a number"},
      {R"({"preset": "7200", "zones": [{"cylinders": 10}]})",
       "'zones[0].sectorsPerTrack' is missing"},
      {R"({"preset": "7200", "zones": [7]})", "'zones[0]' must be an object"},
      {R"({"preset": "7200", "zones": [{"cylinders": 0, "sectorsPerTrack": 9}]})",
       "zone cylinders out of range"},
      {R"({"preset": "7200", "zones": {}})", "'zones' must be an array"},
      {R"({"preset": "9999"})", "'preset' names no preset"},
      {R"({"preset": "ssd", "rawDescriptor": "28 0"})",
       "'rawDescriptor' must be pairs of hex digits"},
      {R"({"preset": "7200", "lastBlockAddress": 18446744073709551616})",
       "'lastBlockAddress' must be a whole number in range"},
      {R"({"preset": "7200", "logicalBlockBytes": 1000})",
       "logicalBlockBytes must be a power of two"},
      {R"({"preset": "7200", "physicalBlockBytes": 3000})",
       "physicalBlockBytes must be a power of two"},
      {R"({"preset": "7200_8tb", "physicalBlockBytes": 512})",
       "physicalBlockBytes must be a power of two from logicalBlockBytes"},
      {R"({"preset": "7200", "unitAttentions": 256})",
       "unitAttentions must lie between 0 and 255"},
      {R"({"preset": "7200", "seek": {"kneeMs": 50}})", "seek times"},
      {R"({"preset": "7200", "seek": {"knee": 5}})",
       "'seek.knee' is not a known field"},
      {R"({"preset": "7200", "identity": {"busType": -1}})",
       "'identity.busType' must be a whole number"},
      {R"({"rpm": 0})", "needs sectors"},
      // Figures beyond a double, absurd speeds and sizes: refused by name.
      {R"({"preset": "7200",
           "rpm": 1e309})", "out of range, line 2"},
      {"{\"rpm\": " + std::string(400, '9') + "}", "out of range, line 1"},
      {R"({"preset": "7200", "rpm": 0.01})", "rpm (0 for a device without rotation) must lie"},
      {R"({"preset": "7200", "rpm": 1e6})", "rpm (0 for a device without rotation) must lie"},
      {R"({"preset": "ssd", "sectors": 1152921504606846976})", "sectors must lie"},
      {R"({"preset": "7200", "heads": 255, "zones": [{"cylinders": 99999990,
           "sectorsPerTrack": 1000000}]})", "more than 2^48 sectors"},
      {"{\"rpm\": 72" "\0" "00}"s, "parse error"},
  };
  for (const Case& c : cases) {
    DriveModel model;
    // A marker that a half-applied parse would overwrite: a text starting from preset 7200 would
    // leave that preset's name here if the model were filled before the checks passed.
    model.name = "unchanged";
    std::string error;
    EXPECT_FALSE(ParseDriveModel(c.text, &model, &error)) << c.text;
    // The error string is new for each case, so a message from an earlier one can't satisfy the
    // search.
    EXPECT_NE(error.find(c.message), std::string::npos)
        << c.text << " gave: " << error;
    EXPECT_EQ(model.name, "unchanged") << c.text;
  }
}

}  // namespace
}  // namespace qv::sim
