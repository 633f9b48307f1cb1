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
#include "platform/sense_layouts.h"
#include "platform/sim/drive_presets.h"
#include "platform/sim/simulated_platform.h"
#include "tests/support/platform_override.h"

namespace qv {

// Checks in three layers how the rotation rate is found: the bytes of each request, the parser of
// each answer, and QueryReportedRotation on a simulated platform. Parser tests fill in a built
// command as a platform would and expect a report or nothing. Query tests choose what each source
// answers and compare the kind, the rate and the source, so a right rate from the wrong source
// fails. PrintTo makes those failures readable, and it stands outside the unnamed namespace so
// that gtest finds it by argument-dependent lookup.
void PrintTo(const ReportedRotation& r, std::ostream* os) {
  *os << "{kind " << static_cast<int>(r.kind) << ", rpm " << r.rpm << ", '"
      << r.source << "'}";
}

namespace {

using Kind = ReportedRotation::Kind;

// Passed to EXPECT_PRED2, which prints both reports when they differ; a bare EXPECT_TRUE would
// show only false.
bool Same(const ReportedRotation& a, const ReportedRotation& b) {
  return a.kind == b.kind && a.rpm == b.rpm && a.source == b.source;
}

ReportedRotation Rate(int rpm, const char* source) {
  return {Kind::kRate, rpm, source};
}
// For reports without a rate. Their rpm is 0, and Same compares it, so a parser that leaves a raw
// code such as 1 in rpm fails.
ReportedRotation Of(Kind kind, const char* source) { return {kind, 0, source}; }

// Copies only the bytes in use, so a comparison also checks the length of the block: 6 for INQUIRY
// and 16 for ATA PASS-THROUGH.
std::vector<unsigned char> Block(const DeviceCommand& c) {
  return {c.block, c.block + c.blockLength};
}

TEST(RotationRequests, CommandBlocksAreTheReadOnlyOnes) {
  unsigned char data[512];
  const DeviceCommand pages = BuildSupportedPagesCommand(data);
  EXPECT_EQ(Block(pages),
            (std::vector<unsigned char>{0x12, 0x01, 0x00, 0x00, 0xFC, 0x00}));
  // FCh in byte 4 of the block is 252. The two lengths have to agree, or the device could send
  // more than the buffer was described to hold.
  EXPECT_EQ(pages.dataBytes, 252u);
  const DeviceCommand vpd = BuildBlockCharacteristicsCommand(data);
  EXPECT_EQ(Block(vpd),
            (std::vector<unsigned char>{0x12, 0x01, 0xB1, 0x00, 0x40, 0x00}));
  EXPECT_EQ(vpd.dataBytes, 64u);
  // The route changes how the platform carries the command and not the command itself: both must
  // give the same sixteen bytes.
  for (CommandRoute route : {CommandRoute::kScsi, CommandRoute::kAtaPort}) {
    const DeviceCommand ata = BuildAtaIdentifyCommand(data, route);
    EXPECT_EQ(Block(ata),
              (std::vector<unsigned char>{0x85, 0x08, 0x0E, 0, 0, 0, 0x01, 0, 0,
                                          0, 0, 0, 0, 0, 0xEC, 0}));
    EXPECT_EQ(ata.dataBytes, 512u);
    EXPECT_EQ(ata.route, route);
    // A bridge that hangs on it holds the run for a bounded time.
    EXPECT_GT(ata.timeoutMs, 0u);
    EXPECT_LE(ata.timeoutMs, 5000u);
    EXPECT_TRUE(IsReadOnlyCommand(ata));
  }
  for (const DeviceCommand* c : {&pages, &vpd}) {
    EXPECT_EQ(c->direction, CommandDirection::kFromDevice);
    EXPECT_EQ(c->data, data);
    EXPECT_TRUE(IsReadOnlyCommand(*c));
  }

  unsigned char query[kPropertyQueryBytes];
  BuildSeekPenaltyQuery(query);
  EXPECT_EQ(std::vector<unsigned char>(query, query + 12),
            (std::vector<unsigned char>{7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A command as a platform leaves it: status, bytes transferred, data.
struct Answered {
  // Starts as zeros, so the bytes a test does not set are known and whatever a short answer leaves
  // out reads as 0.
  unsigned char data[512] = {};
  DeviceCommand command;

  Answered(DeviceCommand built, unsigned char status, std::uint32_t transferred)
      : command(built) {
    // The builder has pointed the command at a scratch buffer; the parser must read the array
    // filled here instead.
    command.data = data;
    command.status = status;
    // The parsers see the transfer only through this difference: 6 of 64 bytes are a residual of
    // 58. The subtraction is unsigned, so transferred must not exceed dataBytes.
    command.residual = command.dataBytes - transferred;
  }
};

// Page length and rate are big-endian, high byte first: 7200 is 1C20h and goes in as 1Ch, 20h. The
// page code is a parameter so that a test can answer with a page that was not asked for.
Answered VpdAnswer(unsigned char status, std::uint32_t transferred,
                   unsigned char pageCode, std::uint16_t pageLength,
                   std::uint16_t rate) {
  unsigned char scratch[64];
  Answered a(BuildBlockCharacteristicsCommand(scratch), status, transferred);
  a.data[1] = pageCode;
  a.data[2] = static_cast<unsigned char>(pageLength >> 8);
  a.data[3] = static_cast<unsigned char>(pageLength);
  a.data[4] = static_cast<unsigned char>(rate >> 8);
  a.data[5] = static_cast<unsigned char>(rate);
  return a;
}

// Two outcomes must stay apart. A valid page with 0 or a reserved code is an answer that reports
// no rate, while a failed, short or foreign page is no answer at all. Rates run from 0401h to
// FFFEh, and 1 means a medium that does not rotate. The rate ends at byte 5, so six bytes and a
// page length of 2 are the least that works, and five bytes cut it in half.
TEST(RotationRequests, BlockCharacteristicsPageAnswers) {
  const char* vpd = kSourceVpdPage;
  const struct {
    const char* what;
    Answered answer;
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
    const auto got = ParseBlockCharacteristicsReply(c.answer.command);
    // Presence is asserted before the values, since both optionals are dereferenced afterwards.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_PRED2(Same, *got, *c.expected);
    }
  }
}

// The list begins after a header of four bytes and ends at the page length or at the end of the
// transfer, whichever comes first: a length of 3 with 6 bytes moved leaves 6 - 4 = 2 entries. An
// empty list is still an answer, unlike a reply of three bytes, which does not even hold the
// header.
TEST(RotationRequests, SupportedPagesListWhatMayBeAsked) {
  unsigned char scratch[252];
  const struct {
    const char* what;
    unsigned char status;
    std::uint32_t transferred;
    std::vector<unsigned char> page;
    std::optional<std::vector<int>> listed;
  } cases[] = {
      {"00h, 80h, B1h", 0, 7, {0, 0, 0, 3, 0x00, 0x80, 0xB1}, std::vector<int>{0, 0x80, 0xB1}},
      {"the length cuts the list", 0, 7, {0, 0, 0, 2, 0x00, 0x80, 0xB1},
       std::vector<int>{0, 0x80}},
      {"the transfer cuts the list", 0, 6, {0, 0, 0, 3, 0x00, 0x80, 0xB1},
       std::vector<int>{0, 0x80}},
      {"an empty list", 0, 4, {0, 0, 0, 0}, std::vector<int>{}},
      {"another page", 0, 7, {0, 0x80, 0, 3, 0x00, 0x80, 0xB1}, std::nullopt},
      {"check condition", 2, 0, {0, 0, 0, 1, 0xB1}, std::nullopt},
      {"too short", 0, 3, {0, 0, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Answered a(BuildSupportedPagesCommand(scratch), c.status, c.transferred);
    // The page is often longer than the transfer claims, on purpose: the bytes beyond it are
    // there, and the parser must not use them.
    std::memcpy(a.data, c.page.data(), c.page.size());
    const auto got = ParseSupportedPages(a.command);
    ASSERT_EQ(got.has_value(), c.listed.has_value());
    if (!got) continue;
    std::vector<int> listed;
    // Walks all page codes a byte can hold, so a page set by mistake shows up as well as one that
    // is missing.
    for (int page = 0; page < 256; ++page) {
      if (got->test(page)) listed.push_back(page);
    }
    EXPECT_EQ(listed, *c.listed);
  }
}

// 512 bytes of IDENTIFY with word 217 and, when `signed_`, the checksum.
void FillIdentify(unsigned char* data, std::uint16_t word217, bool signed_) {
  std::memset(data, 0, 512);
  data[0] = 0x40;  // general configuration: a fixed device
  // IDENTIFY is made of 16-bit little-endian words, so word 217 starts at byte 434.
  StoreLe16(data + 434, word217);
  if (!signed_) return;
  // This value in byte 510 says that byte 511 holds a checksum. Without it the parser has nothing
  // to verify.
  data[510] = 0xA5;
  unsigned sum = 0;
  for (int i = 0; i < 511; ++i) sum += data[i];
  // Makes all 512 bytes add up to 0 modulo 256. For 7200 the others are 40h + 20h + 1Ch + A5h =
  // 121h, so the checksum is DFh and the total is 200h.
  data[511] = static_cast<unsigned char>(-sum);
}

// With its defaults this is an answer that counts: good status, whole transfer, valid checksum.
// Tests start from it and spoil one thing.
Answered IdentifyAnswer(std::uint16_t word217, unsigned char status = 0,
                        std::uint32_t transferred = 512) {
  unsigned char scratch[512];
  Answered a(BuildAtaIdentifyCommand(scratch, CommandRoute::kScsi), status,
             transferred);
  // Filled in after construction, because the command's data then points to the array in a.
  FillIdentify(a.data, word217, true);
  return a;
}

// Sense with the ATA registers, as a translating bridge answers.
void AtaSense(Answered& a, unsigned char key, unsigned char ataStatus) {
  AtaRegisters registers;
  // The error bit is the lowest one: 50h in the tests is a command that went well, and 51h one
  // that failed.
  registers.status = ataStatus;
  registers.count = 1;
  AnswerAtaStatusSense(key, registers, a.command);
}

// The word uses the same codes as the rate in page B1h, so 0 and FFFFh are answers without a rate
// and 1 is a medium that does not rotate. Only the source in the report differs.
TEST(RotationRequests, IdentifyWord217) {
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
    const auto got = ParseAtaIdentifyReply(IdentifyAnswer(w.word).command);
    ASSERT_TRUE(got);
    EXPECT_PRED2(Same, *got, w.expected);
  }
}

// The data holds 7200 in most rows, so it is the status, the sense and the checks that decide
// whether it may be believed. A block of zeros is refused although it bears no signature, as a
// bridge may return one without asking the disk.
TEST(RotationRequests, IdentifyAnswersThatCountAndThoseThatDoNot) {
  const struct {
    const char* what;
    // A plain function pointer is enough, since the lambdas below capture nothing.
    void (*shape)(Answered&);
    bool counts;
  } cases[] = {
      {"GOOD, whole block", [](Answered&) {}, true},
      {"GOOD, short transfer", [](Answered& a) { a.command.residual = 2; }, false},
      {"CHECK CONDITION without sense", [](Answered& a) { a.command.status = 2; },
       false},
      {"the bridge's registers: recovered error, ATA status ready",
       [](Answered& a) { AtaSense(a, kSenseRecoveredError, 0x50); }, true},
      {"the bridge's registers, no transfer reported",
       [](Answered& a) {
         AtaSense(a, kSenseRecoveredError, 0x50);
         // The residual equals the whole block, as if nothing had been moved. The registers report
         // success and the data is sound, so the answer still counts.
         a.command.residual = 512;
       },
       true},
      {"the bridge's registers with the ATA error bit",
       [](Answered& a) { AtaSense(a, kSenseRecoveredError, 0x51); }, false},
      {"aborted command with the registers",
       [](Answered& a) { AtaSense(a, kSenseAbortedCommand, 0x51); }, false},
      {"the same in fixed format",
       [](Answered& a) {
         AnswerFixedSense(kSenseRecoveredError, 0x00, 0x1D, a.command);
         a.command.sense[4] = 0x50;  // INFORMATION: error, STATUS, ...
       },
       true},
      {"illegal request",
       [](Answered& a) { AnswerFixedSense(kSenseIllegalRequest, 0x20, 0, a.command); },
       false},
      {"all zero", [](Answered& a) { std::memset(a.data, 0, 512); }, false},
      {"checksum wrong", [](Answered& a) { a.data[100] ^= 1; }, false},
      {"no signature: no checksum to check",
       [](Answered& a) { FillIdentify(a.data, 7200, false); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each row, because shape changes it in place.
    Answered a = IdentifyAnswer(7200);
    c.shape(a);
    const auto got = ParseAtaIdentifyReply(a.command);
    ASSERT_EQ(got.has_value(), c.counts);
    if (got) {
      EXPECT_PRED2(Same, *got, Rate(7200, kSourceAtaIdentify));
    }
  }
}

// The flag can rule rotation out but cannot give a rate: no penalty means non-rotating, and a
// penalty only yields not reported.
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
  // The first eight bytes hold Version and Size; the flag is at byte 8, so the reply has to reach
  // past them.
  EXPECT_FALSE(ParseSeekPenaltyReply(descriptor, 8));  // flag not returned
  // The other way to lose the flag: twelve bytes are returned, but the descriptor itself says that
  // it ends after eight.
  StoreLe32(descriptor + 4, 8);                        // Size without it
  EXPECT_FALSE(ParseSeekPenaltyReply(descriptor, 12));
}

// Page B1h is the expected source for each preset, rotating or not, because it already gives a
// final answer and no later source is asked.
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
  // The answers stand in the order page B1h, IDENTIFY, seek penalty, and an empty one is a source
  // that does not answer. With {0, 0, false} the first two report no rate and the third settles it
  // as non-rotating; with {0, 0, true} none does, so the report of the page stands.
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
    // A scripted drive takes its rotation answers from the next line alone, so the rows depend on
    // no preset.
    os.AddScriptedDrive(0, 1000, sim::RepeatIntervals({1000}));
    os.SetRotationReport(0, c.answers);
    PlatformOverride use(os);
    EXPECT_PRED2(Same, QueryReportedRotation(0), c.expected);
    EXPECT_EQ(os.OpenHandleCount(), 0);
  }
}

// Drives behind bridges, as the simulated drive models them. Each case
// would fail without its safeguard: a page asked that page 00h does not
// list, or ATA PASS-THROUGH sent to USB, hangs until the timeout; the
// bridge's CHECK CONDITION with the ATA registers is an answer.
TEST(ReportedRotation, BridgesGetOnlyWhatTheyCanAnswer) {
  using R = sim::RotationReport;
  const struct {
    const char* what;
    // The bus decides about ATA PASS-THROUGH: on SATA it is sent, behind USB only when the switch
    // below is on.
    std::uint32_t bus;
    R answers;
    // The first flag makes the bridge hang on what it does not know, and the second makes it
    // answer with the ATA registers in its sense data.
    sim::BridgeBehaviour bridge;
    bool ataToUsb;
    ReportedRotation expected;
    // Virtual time used up by the whole query. A 0 shows that no command ran into its timeout,
    // which the report alone cannot tell: the first two rows expect the same one.
    std::int64_t hungTicks;
  } cases[] = {
      {"a hanging USB bridge without B1h: nothing asked that hangs",
       kBusTypeUsb, {{}, {}, true}, {true, false}, false,
       Of(Kind::kNotReported, kSourceSeekPenalty), 0},
      {"a hanging USB bridge, ATA PASS-THROUGH asked for: the timeout ends it",
       kBusTypeUsb, {{}, {}, true}, {true, false}, true,
       Of(Kind::kNotReported, kSourceSeekPenalty), 3 * 10000000},
      {"IDENTIFY behind USB only when asked for", kBusTypeUsb,
       {{}, 5400, true}, {}, false, Of(Kind::kNotReported, kSourceSeekPenalty), 0},
      {"IDENTIFY behind USB, asked for", kBusTypeUsb, {{}, 5400, true}, {},
       true, Rate(5400, kSourceAtaIdentify), 0},
      {"IDENTIFY on SATA", kBusTypeSata, {{}, 5400, true}, {}, false,
       Rate(5400, kSourceAtaIdentify), 0},
      {"the registers in the sense data", kBusTypeSata, {{}, 7200, true},
       {false, true}, false, Rate(7200, kSourceAtaIdentify), 0},
      {"page 89h behind USB, no ATA PASS-THROUGH needed", kBusTypeUsb,
       {{}, {}, true, 5900}, {true, false}, false,
       Rate(5900, kSourceAtaInformation), 0},
      {"page B1h before page 89h", kBusTypeUsb, {7200, {}, true, 5900}, {},
       false, Rate(7200, kSourceVpdPage), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim::DriveModel model = *sim::FindPreset("5900");
    model.identity.busType = c.bus;
    // Replaces the answers of the preset, so a rate of 5900 in the result can only come from the
    // fourth value here, that of page 89h.
    model.rotationReport = c.answers;
    model.bridge = c.bridge;
    sim::SimulatedPlatform os;
    ASSERT_TRUE(os.AddDrive(0, model));
    PlatformOverride use(os);
    // This switch is not tied to the platform object, so it has to be set for each row and
    // outlasts the simulated drive.
    SendAtaPassThroughToUsbBridges(c.ataToUsb);
    EXPECT_PRED2(Same, QueryReportedRotation(0), c.expected);
    // Switched off again before the next row and the next test, which expect the default.
    SendAtaPassThroughToUsbBridges(false);
    EXPECT_EQ(os.VirtualTime(), c.hungTicks);
    EXPECT_EQ(os.OpenHandleCount(), 0);
  }
}

// A platform whose SCSI pass-through carries no ATA translation, as a
// Windows port driver without it: IDENTIFY then comes through the port's
// ATA pass-through alone.
class NoAtaTranslation : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;
  bool SendCommand(DeviceHandle device, DeviceCommand& command) override {
    // Recorded before the refusal below, so the list holds what was attempted and not only what
    // was carried. Byte 2 is the page code for INQUIRY; for ATA PASS-THROUGH it is just another
    // byte of the block.
    sent.push_back({command.route, command.block[0], command.block[2]});
    // Both conditions are needed: INQUIRY over the SCSI route must pass, and so must the same ATA
    // command over the port's route.
    if (command.route == CommandRoute::kScsi &&
        command.block[0] == kAtaPassThrough16) {
      return false;
    }
    return ForwardingPlatform::SendCommand(device, command);
  }
  struct Sent {
    CommandRoute route;
    unsigned char operation;
    unsigned char page;
    // Lets whole vectors be compared, so one check covers the number of commands, their order and
    // their routes.
    bool operator==(const Sent&) const = default;
  };
  std::vector<Sent> sent;
};

TEST(ReportedRotation, IdentifyThroughThePortsAtaPassThrough) {
  sim::SimulatedPlatform os;
  os.AddScriptedDrive(0, 1000, sim::RepeatIntervals({1000}));
  // Page B1h is missing and IDENTIFY knows 7200, so the query has to get past the refused SCSI
  // route to find a rate.
  os.SetRotationReport(0, {{}, 7200, true});
  NoAtaTranslation carrier(os);
  PlatformOverride use(carrier);
  // A refused ATA command on the SCSI route does not end the search: the same block is sent again
  // through the port, and the source is reported as IDENTIFY either way.
  EXPECT_PRED2(Same, QueryReportedRotation(0), Rate(7200, kSourceAtaIdentify));
  using S = NoAtaTranslation::Sent;
  // Page 00h lists no B1h: B1h is never asked.
  EXPECT_EQ(carrier.sent,
            (std::vector<S>{{CommandRoute::kScsi, 0x12, 0x00},
                            {CommandRoute::kScsi, 0x85, 0x0E},
                            {CommandRoute::kAtaPort, 0x85, 0x0E}}));
}

// Without administrator rights Windows opens no handle with write access;
// the read-only one still answers the seek penalty.
TEST(ReportedRotation, ReadOnlyHandleStillAsksTheSeekPenalty) {
  class ReadOnly : public ForwardingPlatform {
   public:
    using ForwardingPlatform::ForwardingPlatform;
    DeviceHandle OpenDevice(const char* path, std::uint32_t access,
                            std::uint32_t share, std::uint32_t flags) override {
      // Tests the write bit alone, so a request for reading and writing is refused too, and only
      // the fallback for reading gets a handle.
      if (access & kAccessWrite) return kInvalidDevice;
      return ForwardingPlatform::OpenDevice(path, access, share, flags);
    }
  };
  sim::SimulatedPlatform os;
  ASSERT_TRUE(os.AddDrive(0, *sim::FindPreset("ssd")));
  ReadOnly readOnly(os);
  PlatformOverride use(readOnly);
  // The source is what matters here. Page B1h would have called this drive non-rotating as well,
  // so seeing the seek penalty shows that the answer came through the read-only handle.
  EXPECT_PRED2(Same, QueryReportedRotation(0),
               Of(Kind::kNonRotating, kSourceSeekPenalty));
  EXPECT_EQ(os.OpenHandleCount(), 0);
  // No drive 5 was added, so the result is the default report, the same as when no source answers.
  EXPECT_PRED2(Same, QueryReportedRotation(5), ReportedRotation{});
}

}  // namespace
}  // namespace qv
