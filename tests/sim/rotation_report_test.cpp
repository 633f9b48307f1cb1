// What the simulated drive reports of its own rotation: derived from the
// model or set in a model file, and answered command by command.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drive/reported_rotation.h"
#include "drive/rotation_requests.h"
#include "platform/sim/drive_presets.h"
#include "platform/sim/model_file.h"
#include "platform/sim/simulated_platform.h"
#include "tests/sim/sim_test_model.h"
#include "tests/support/platform_override.h"

namespace qv::sim {
namespace {

// Checks rotation reporting at three levels: RotationReportOf on a model in memory, the parser and
// loader that turn JSON text into such a model, and a simulated platform that answers commands or
// refuses them. SameReport ties the first two levels together by comparing three fields of a
// report, where an empty field equals only another empty field and so differs from 0 or false. It
// leaves ataInformation out, which the bridge test checks by itself.
bool SameReport(const RotationReport& a, const RotationReport& b) {
  return a.vpdPage == b.vpdPage && a.ataIdentify == b.ataIdentify &&
         a.seekPenalty == b.seekPenalty;
}

TEST(SimRotationReport, DerivedFromTheSpeedUnlessTheModelSaysOtherwise) {
  DriveModel model = SmallTestDisk();  // 6000 rpm
  EXPECT_PRED2(SameReport, RotationReportOf(model), (RotationReport{6000, 6000, true}));
  // Rounded to the nearest whole number, since cutting off the fraction would give 7199.
  model.rpm = 7199.6;
  EXPECT_PRED2(SameReport, RotationReportOf(model), (RotationReport{7200, 7200, true}));
  model.rpm = 900;  // below what the coding can name
  // Both numbers fall back to 0, yet the seek penalty stays true: a disk too slow to name still
  // rotates.
  EXPECT_PRED2(SameReport, RotationReportOf(model), (RotationReport{0, 0, true}));
  EXPECT_PRED2(SameReport, RotationReportOf(*FindPreset("ssd")),
               (RotationReport{1, 1, false}));
  // A report set in code replaces the derived one whole. Its empty fields stay empty and are not
  // filled from rpm, which would have given 0 and true here.
  model.rotationReport = RotationReport{{}, 4, {}};
  EXPECT_PRED2(SameReport, RotationReportOf(model), (RotationReport{{}, 4, {}}));
}

TEST(SimRotationReport, ModelFilesNameTheAnswers) {
  // In a model file a field left out keeps its derived value, and null empties it. The second row
  // derives from rpm 5900 and not from the preset's 5400; the third uses both ends of the 16-bit
  // range.
  const struct {
    const char* text;
    RotationReport expected;
  } cases[] = {
      {R"({"preset": "7200", "rotationReport": {"vpdPage": null}})",
       {{}, 7200, true}},
      {R"({"preset": "5400", "rpm": 5900, "rotationReport": {"seekPenalty": false}})",
       {5900, 5900, false}},
      {R"({"preset": "ssd", "rotationReport": {"vpdPage": 0, "ataIdentify": 65535,
           "seekPenalty": null}})",
       {0, 0xFFFF, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    DriveModel model;
    std::string error;
    ASSERT_TRUE(ParseDriveModel(c.text, &model, &error)) << error;
    EXPECT_PRED2(SameReport, RotationReportOf(model), c.expected);
  }
  // Each row breaks one rule, and the message must name the field by its dotted path. 65536 is one
  // past the range, a quoted number is not converted, 1 does not pass for true, and unknown fields
  // are refused instead of ignored.
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {R"({"preset": "7200", "rotationReport": {"vpdPage": 65536}})",
       "'rotationReport.vpdPage' must be a whole number in range"},
      {R"({"preset": "7200", "rotationReport": {"ataIdentify": "7200"}})",
       "'rotationReport.ataIdentify' must be a whole number in range"},
      {R"({"preset": "7200", "rotationReport": {"seekPenalty": 1}})",
       "'rotationReport.seekPenalty' must be true, false or null"},
      {R"({"preset": "7200", "rotationReport": {"rate": 7200}})",
       "'rotationReport.rate' is not a known field"},
      {R"({"preset": "7200", "rotationReport": 7200})",
       "'rotationReport' must be an object"},
      {R"({"preset": "7200", "bridge": {"hangs": true}})",
       "'bridge.hangs' is not a known field"},
      {R"({"preset": "7200", "bridge": {"ataRegistersInSense": 1}})",
       "'bridge.ataRegistersInSense' must be true or false"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.text);
    DriveModel model;
    std::string error;
    EXPECT_FALSE(ParseDriveModel(b.text, &model, &error));
    EXPECT_EQ(error, b.error);
  }
}

TEST(SimRotationReport, TheBridgeModelsReadBack) {
  DriveModel model;
  std::string error;
  ASSERT_TRUE(LoadDriveModel(QV_SIM_MODELS_DIR "/hanging-usb-bridge.json",
                             &model, &error))
      << error;
  EXPECT_TRUE(model.bridge.hangsOnUnknownCommands);
  EXPECT_FALSE(model.bridge.ataRegistersInSense);
  ASSERT_TRUE(LoadDriveModel(QV_SIM_MODELS_DIR "/ata-information-bridge.json",
                             &model, &error))
      << error;
  // This must stop the test when it fails, because the next two lines look inside the optional.
  ASSERT_TRUE(model.rotationReport);
  EXPECT_EQ(model.rotationReport->ataInformation, 5900);
  // Tests presence and not value: a page answering 0 would fail here.
  EXPECT_FALSE(model.rotationReport->vpdPage);
  ASSERT_TRUE(ParseDriveModel(
      R"({"preset": "7200", "bridge": {"ataRegistersInSense": true}})", &model,
      &error))
      << error;
  EXPECT_TRUE(model.bridge.ataRegistersInSense);
}

TEST(SimRotationReport, TheSilentBridgeModelReportsNothing) {
  DriveModel model;
  std::string error;
  ASSERT_TRUE(LoadDriveModel(QV_SIM_MODELS_DIR "/silent-usb-bridge.json",
                             &model, &error))
      << error;
  // The model does have a speed, so the missing answer below comes from the bridge's silence.
  EXPECT_EQ(model.rpm, 5900);
  SimulatedPlatform os;
  ASSERT_TRUE(os.AddDrive(0, model));
  // QueryReportedRotation takes only a drive number and reaches os through this override. Declared
  // after os, it is also destroyed before it.
  PlatformOverride use(os);
  EXPECT_EQ(QueryReportedRotation(0).kind, ReportedRotation::Kind::kNoAnswer);
}

// A refused command looks as it does on a real disk: CHECK CONDITION with
// ILLEGAL REQUEST for the SCSI commands, a failed call for the others.
TEST(SimRotationReport, RefusedCommands) {
  SimulatedPlatform os;
  os.AddScriptedDrive(0, 1000, RepeatIntervals({1000}));
  const DeviceHandle device = os.OpenDevice(
      "\\\\.\\PHYSICALDRIVE0", kAccessRead | kAccessWrite, kShareRead, 0);
  ASSERT_NE(device, kInvalidDevice);
  std::uint32_t returned = 0;
  unsigned char data[512];
  for (DeviceCommand command :
       {BuildBlockCharacteristicsCommand(data),
        BuildAtaIdentifyCommand(data, CommandRoute::kScsi)}) {
    // The call succeeds because the command was delivered; the refusal is in the status and sense.
    ASSERT_TRUE(os.SendCommand(device, command));
    EXPECT_EQ(command.status, 0x02);    // CHECK CONDITION
    EXPECT_EQ(command.sense[2], 0x05);  // ILLEGAL REQUEST
    // INQUIRY (0x12) is a known command asking for a page the drive lacks, hence invalid field
    // (0x24). The ATA pass-through is itself unknown, hence invalid operation code (0x20).
    EXPECT_EQ(command.sense[12], command.block[0] == 0x12 ? 0x24 : 0x20);
    EXPECT_EQ(command.residual, command.dataBytes);
  }
  DeviceCommand port = BuildAtaIdentifyCommand(data, CommandRoute::kAtaPort);
  EXPECT_FALSE(os.SendCommand(device, port));
  EXPECT_EQ(os.LastError(), kErrorInvalidFunction);
  unsigned char query[kPropertyQueryBytes];
  BuildSeekPenaltyQuery(query);
  unsigned char descriptor[12];
  EXPECT_FALSE(os.DeviceControl(device, kControlStorageQueryProperty, query,
                                sizeof query, descriptor, sizeof descriptor,
                                &returned));
  EXPECT_EQ(os.LastError(), kErrorNotSupported);

  // IDENTIFY is the one ATA command answered; no other leaves the program.
  os.SetRotationReport(0, {{}, 7200, {}});
  // Byte 14 of the 16-byte pass-through block holds the ATA command, so this changes IDENTIFY into
  // another command and leaves the rest valid.
  DeviceCommand other = BuildAtaIdentifyCommand(data, CommandRoute::kScsi);
  other.block[14] = 0x20;  // READ SECTORS
  EXPECT_FALSE(os.SendCommand(device, other));
  EXPECT_EQ(os.LastError(), kErrorAccessDenied);
  for (CommandRoute route : {CommandRoute::kScsi, CommandRoute::kAtaPort}) {
    DeviceCommand identify = BuildAtaIdentifyCommand(data, route);
    ASSERT_TRUE(os.SendCommand(device, identify));
    EXPECT_EQ(ParseAtaIdentifyReply(identify)->rpm, 7200);
  }
  os.CloseDevice(device);
}

}  // namespace
}  // namespace qv::sim
