// The drive's own report of its rotation rate: the requests as built, the
// parsers over answers of every shape, and the order of asking, on the
// simulated drive.
#include "drive/reported_rotation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "drive/rotation_requests.h"
#include "platform/byte_order.h"
#include "platform/forwarding_platform.h"
#include "platform/rotation_layouts.h"
#include "platform/sim/drive_presets.h"
#include "platform/sim/simulated_platform.h"
#include "tests/support/platform_override.h"

namespace qv {

void PrintTo(const ReportedRotation& r, std::ostream* os) {
  *os << "{kind " << static_cast<int>(r.kind) << ", rpm " << r.rpm << ", '"
      << r.source << "'}";
}

namespace {

using Kind = ReportedRotation::Kind;

bool Same(const ReportedRotation& a, const ReportedRotation& b) {
  return a.kind == b.kind && a.rpm == b.rpm && a.source == b.source;
}

ReportedRotation Rate(int rpm, const char* source) {
  return {Kind::kRate, rpm, source};
}
ReportedRotation Of(Kind kind, const char* source) { return {kind, 0, source}; }

TEST(RotationRequests, CommandBlocksAreTheReadOnlyOnes) {
  const ScsiRequest vpd = BuildBlockCharacteristicsRequest();
  EXPECT_EQ(std::vector<unsigned char>(vpd.area + 28, vpd.area + 28 + vpd.area[6]),
            (std::vector<unsigned char>{0x12, 0x01, 0xB1, 0x00, 0x40, 0x00}));
  EXPECT_EQ(LoadLe32(vpd.area + 12), 64u);
  EXPECT_EQ(vpd.outSize, 80u + 64u);

  const ScsiRequest ata = BuildAtaIdentifyCommandRequest();
  EXPECT_EQ(std::vector<unsigned char>(ata.area + 28, ata.area + 28 + ata.area[6]),
            (std::vector<unsigned char>{0x85, 0x08, 0x0E, 0, 0, 0, 0x01, 0, 0,
                                        0, 0, 0, 0, 0, 0xEC, 0}));
  EXPECT_EQ(LoadLe32(ata.area + 12), 512u);
  EXPECT_EQ(ata.outSize, kScsiRequestBytes);
  for (const ScsiRequest* r : {&vpd, &ata}) {
    EXPECT_EQ(r->area[0], 44);
    EXPECT_EQ(r->area[8], 1);  // data from the device
  }

  const AtaRequest ex = BuildAtaIdentifyRequest();
  EXPECT_EQ(ex.area[0], 40);                       // Length
  EXPECT_EQ(ex.area[2], 0x03);                     // DRDY required, data in
  EXPECT_EQ(LoadLe32(ex.area + 8), 512u);          // DataTransferLength
  EXPECT_EQ(LoadLe32(ex.area + 20), 40u);          // DataBufferOffset
  EXPECT_EQ(std::vector<unsigned char>(ex.area + 32, ex.area + 40),
            (std::vector<unsigned char>{0, 1, 0, 0, 0, 0, 0xEC, 0}));

  unsigned char query[kPropertyQueryBytes];
  BuildSeekPenaltyQuery(query);
  EXPECT_EQ(std::vector<unsigned char>(query, query + 12),
            (std::vector<unsigned char>{7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A completed answer to the VPD request: status, bytes transferred, page.
ScsiRequest VpdAnswer(unsigned char status, std::uint32_t transferred,
                      unsigned char pageCode, std::uint16_t pageLength,
                      std::uint16_t rate) {
  ScsiRequest r = BuildBlockCharacteristicsRequest();
  unsigned char* page = r.area + kScsiRequestDataOffset;
  r.area[2] = status;
  StoreLe32(r.area + 12, transferred);
  page[1] = pageCode;
  page[2] = static_cast<unsigned char>(pageLength >> 8);
  page[3] = static_cast<unsigned char>(pageLength);
  page[4] = static_cast<unsigned char>(rate >> 8);
  page[5] = static_cast<unsigned char>(rate);
  return r;
}

TEST(RotationRequests, BlockCharacteristicsPageAnswers) {
  const char* vpd = kSourceVpdPage;
  const struct {
    const char* what;
    ScsiRequest answer;
    std::optional<ReportedRotation> expected;
  } cases[] = {
      {"not reported", VpdAnswer(0, 64, 0xB1, 0x3C, 0), Of(Kind::kNotReported, vpd)},
      {"non-rotating", VpdAnswer(0, 64, 0xB1, 0x3C, 1), Of(Kind::kNonRotating, vpd)},
      {"7200 rpm", VpdAnswer(0, 64, 0xB1, 0x3C, 0x1C20), Rate(7200, vpd)},
      {"lowest rate", VpdAnswer(0, 64, 0xB1, 0x3C, 0x0401), Rate(1025, vpd)},
      {"highest rate", VpdAnswer(0, 64, 0xB1, 0x3C, 0xFFFE), Rate(65534, vpd)},
      {"reserved 0002h", VpdAnswer(0, 64, 0xB1, 0x3C, 2), Of(Kind::kNotReported, vpd)},
      {"reserved 0400h", VpdAnswer(0, 64, 0xB1, 0x3C, 0x400), Of(Kind::kNotReported, vpd)},
      {"reserved FFFFh", VpdAnswer(0, 64, 0xB1, 0x3C, 0xFFFF), Of(Kind::kNotReported, vpd)},
      {"six bytes are enough", VpdAnswer(0, 6, 0xB1, 2, 0x3A98), Rate(15000, vpd)},
      {"short page", VpdAnswer(0, 5, 0xB1, 0x3C, 0x1C20), std::nullopt},
      {"page too short for the rate", VpdAnswer(0, 64, 0xB1, 1, 0x1C20), std::nullopt},
      {"wrong page code", VpdAnswer(0, 64, 0xB0, 0x3C, 0x1C20), std::nullopt},
      {"check condition", VpdAnswer(2, 64, 0xB1, 0x3C, 0x1C20), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = ParseBlockCharacteristicsReply(c.answer);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_PRED2(Same, *got, *c.expected);
    }
  }
}

TEST(RotationRequests, IdentifyWord217InBothCarriers) {
  const char* ata = kSourceAtaIdentify;
  const struct {
    std::uint16_t word;
    ReportedRotation expected;
  } words[] = {{0, Of(Kind::kNotReported, ata)},
               {1, Of(Kind::kNonRotating, ata)},
               {0x1518, Rate(5400, ata)},
               {0x2710, Rate(10000, ata)},
               {0xFFFF, Of(Kind::kNotReported, ata)}};
  for (const auto& w : words) {
    SCOPED_TRACE(w.word);
    ScsiRequest scsi = BuildAtaIdentifyCommandRequest();
    StoreLe16(scsi.area + kScsiRequestDataOffset + 434, w.word);
    auto got = ParseAtaIdentifyCommandReply(scsi);
    ASSERT_TRUE(got);
    EXPECT_PRED2(Same, *got, w.expected);

    AtaRequest ex = BuildAtaIdentifyRequest();
    StoreLe16(ex.area + 40 + 434, w.word);
    ex.area[38] = 0x50;  // status: ready
    got = ParseAtaIdentifyReply(ex);
    ASSERT_TRUE(got);
    EXPECT_PRED2(Same, *got, w.expected);
  }
  ScsiRequest failed = BuildAtaIdentifyCommandRequest();
  failed.area[2] = 2;  // CHECK CONDITION: the command was aborted
  EXPECT_FALSE(ParseAtaIdentifyCommandReply(failed));
  ScsiRequest shortData = BuildAtaIdentifyCommandRequest();
  StoreLe32(shortData.area + 12, 510);
  EXPECT_FALSE(ParseAtaIdentifyCommandReply(shortData));
  AtaRequest aborted = BuildAtaIdentifyRequest();
  aborted.area[38] = 0x51;  // status with ERR
  EXPECT_FALSE(ParseAtaIdentifyReply(aborted));
  AtaRequest underrun = BuildAtaIdentifyRequest();
  underrun.area[38] = 0x50;
  StoreLe32(underrun.area + 8, 256);
  EXPECT_FALSE(ParseAtaIdentifyReply(underrun));
}

TEST(RotationRequests, SeekPenaltyAnswers) {
  unsigned char descriptor[12] = {};
  ASSERT_EQ(BuildSeekPenaltyDescriptor(true, descriptor, sizeof descriptor), 12u);
  auto got = ParseSeekPenaltyReply(descriptor, 12);
  ASSERT_TRUE(got);
  EXPECT_PRED2(Same, *got, Of(Kind::kNotReported, kSourceSeekPenalty));
  BuildSeekPenaltyDescriptor(false, descriptor, sizeof descriptor);
  got = ParseSeekPenaltyReply(descriptor, 12);
  ASSERT_TRUE(got);
  EXPECT_PRED2(Same, *got, Of(Kind::kNonRotating, kSourceSeekPenalty));
  EXPECT_FALSE(ParseSeekPenaltyReply(descriptor, 8));  // flag not returned
  StoreLe32(descriptor + 4, 8);                        // Size without it
  EXPECT_FALSE(ParseSeekPenaltyReply(descriptor, 12));
}

TEST(ReportedRotation, PresetsReportTheirOwnSpeed) {
  for (const sim::DriveModel& preset : sim::Presets()) {
    SCOPED_TRACE(preset.name);
    sim::SimulatedPlatform os;
    ASSERT_TRUE(os.AddDrive(0, preset));
    PlatformOverride use(os);
    const ReportedRotation expected =
        sim::IsRotating(preset)
            ? Rate(static_cast<int>(preset.rpm), kSourceVpdPage)
            : Of(Kind::kNonRotating, kSourceVpdPage);
    EXPECT_PRED2(Same, QueryReportedRotation(0), expected);
    EXPECT_EQ(os.OpenHandleCount(), 0);
  }
}

// Each source is asked only where the ones before it gave no rate and no
// non-rotating answer; the first "not reported" stands when none does.
TEST(ReportedRotation, OrderOfAsking) {
  using R = sim::RotationReport;
  const struct {
    const char* what;
    R answers;
    ReportedRotation expected;
  } cases[] = {
      {"page first", {7200, 5400, false}, Rate(7200, kSourceVpdPage)},
      {"identify where the page is missing", {{}, 5400, true},
       Rate(5400, kSourceAtaIdentify)},
      {"identify where the page gives no rate", {0, 10000, true},
       Rate(10000, kSourceAtaIdentify)},
      {"a non-rotating page ends the asking", {1, 7200, true},
       Of(Kind::kNonRotating, kSourceVpdPage)},
      {"the seek penalty tells a medium without rate", {0, 0, false},
       Of(Kind::kNonRotating, kSourceSeekPenalty)},
      {"the first not-reported stands", {0, 0, true},
       Of(Kind::kNotReported, kSourceVpdPage)},
      {"reserved codes count as not reported", {0xFFFF, {}, {}},
       Of(Kind::kNotReported, kSourceVpdPage)},
      {"only the seek penalty", {{}, {}, true},
       Of(Kind::kNotReported, kSourceSeekPenalty)},
      {"nothing answers", {}, ReportedRotation{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimulatedPlatform os;
    os.AddScriptedDrive(0, 1000, sim::RepeatIntervals({1000}));
    os.SetRotationReport(0, c.answers);
    PlatformOverride use(os);
    EXPECT_PRED2(Same, QueryReportedRotation(0), c.expected);
    EXPECT_EQ(os.OpenHandleCount(), 0);
  }
}

// A platform whose SCSI pass-through carries no ATA translation, as a
// Windows port driver without it: IDENTIFY then comes through the ATA
// pass-through control alone.
class NoAtaTranslation : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;
  bool DeviceControl(DeviceHandle device, std::uint32_t code, const void* in,
                     std::uint32_t inSize, void* out, std::uint32_t outSize,
                     std::uint32_t* bytesReturned) override {
    codes.push_back(code);
    if (code == kControlScsiPassThrough &&
        static_cast<const unsigned char*>(in)[28] == kAtaPassThrough16) {
      return false;
    }
    return ForwardingPlatform::DeviceControl(device, code, in, inSize, out,
                                             outSize, bytesReturned);
  }
  std::vector<std::uint32_t> codes;
};

TEST(ReportedRotation, IdentifyThroughTheAtaPassThroughControl) {
  sim::SimulatedPlatform os;
  os.AddScriptedDrive(0, 1000, sim::RepeatIntervals({1000}));
  os.SetRotationReport(0, {{}, 7200, true});
  NoAtaTranslation carrier(os);
  PlatformOverride use(carrier);
  EXPECT_PRED2(Same, QueryReportedRotation(0), Rate(7200, kSourceAtaIdentify));
  EXPECT_EQ(carrier.codes,
            (std::vector<std::uint32_t>{kControlScsiPassThrough,
                                        kControlScsiPassThrough,
                                        kControlAtaPassThrough}));
}

// Without administrator rights Windows opens no handle with write access;
// the read-only one still answers the seek penalty.
TEST(ReportedRotation, ReadOnlyHandleStillAsksTheSeekPenalty) {
  class ReadOnly : public ForwardingPlatform {
   public:
    using ForwardingPlatform::ForwardingPlatform;
    DeviceHandle OpenDevice(const char* path, std::uint32_t access,
                            std::uint32_t share, std::uint32_t flags) override {
      if (access & kAccessWrite) return kInvalidDevice;
      return ForwardingPlatform::OpenDevice(path, access, share, flags);
    }
  };
  sim::SimulatedPlatform os;
  ASSERT_TRUE(os.AddDrive(0, *sim::FindPreset("ssd")));
  ReadOnly readOnly(os);
  PlatformOverride use(readOnly);
  EXPECT_PRED2(Same, QueryReportedRotation(0),
               Of(Kind::kNonRotating, kSourceSeekPenalty));
  EXPECT_EQ(os.OpenHandleCount(), 0);
  EXPECT_PRED2(Same, QueryReportedRotation(5), ReportedRotation{});
}

}  // namespace
}  // namespace qv
