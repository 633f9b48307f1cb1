// Sense data of both formats through the one parser.
#include "drive/sense_data.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace qv {
namespace {

// What the parser must return for one row of bytes. The ATA fields are ints so that -1 lies
// outside a byte's range and can say that no registers are expected; ataError is then not
// compared.
struct Expected {
  unsigned char key;
  unsigned char asc;
  unsigned char ascq;
  bool deferred;
  int ataStatus;  // -1: no ATA registers
  int ataError;
};

// Fixed sense has its key in byte 2 and its ASC and ASCQ in bytes 12 and 13; descriptor sense has
// them in bytes 1, 2 and 3. Byte 7 counts the bytes after the eighth: a fixed length of 4 ends at
// byte 11, so the 0x29 delivered in byte 12 must read as 0. With registers in INFORMATION, byte 3
// is the error and byte 4 the status.
TEST(SenseData, FixedAndDescriptorFormats) {
  const struct {
    const char* what;
    std::vector<unsigned char> sense;
    // Empty where the parser must refuse the bytes altogether, as opposed to returning a key with
    // a zero ASC.
    std::optional<Expected> expected;
  } cases[] = {
      {"fixed: unit attention, reset",
       {0x70, 0, 0x06, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x29, 0x00, 0, 0, 0, 0},
       Expected{6, 0x29, 0, false, -1, 0}},
      {"fixed, valid bit set: illegal request, invalid field",
       {0xF0, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x24, 0x00, 0, 0, 0, 0},
       Expected{5, 0x24, 0, false, -1, 0}},
      {"fixed, deferred", {0x71, 0, 0x03, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0x11, 0x00},
       Expected{3, 0x11, 0, true, -1, 0}},
      {"fixed, cut before the ASC", {0x70, 0, 0x06, 0, 0, 0, 0, 4, 0, 0, 0, 0},
       Expected{6, 0, 0, false, -1, 0}},
      {"fixed, the length promises less than delivered",
       {0x70, 0, 0x06, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0x29, 0x00},
       Expected{6, 0, 0, false, -1, 0}},
      {"fixed: the ATA registers in INFORMATION",
       {0x70, 0, 0x01, 0x00, 0x50, 0x40, 0x01, 10, 0, 0, 0, 0, 0x00, 0x1D},
       Expected{1, 0x00, 0x1D, false, 0x50, 0x00}},
      {"descriptor: unit attention", {0x72, 0x06, 0x29, 0x00, 0, 0, 0, 0},
       Expected{6, 0x29, 0, false, -1, 0}},
      {"descriptor: the ATA Status Return descriptor",
       {0x72, 0x01, 0x00, 0x1D, 0, 0, 0, 14, 0x09, 0x0C, 0x01, 0x00, 0x00, 0x01,
        0, 0, 0, 0, 0, 0, 0x40, 0x50},
       Expected{1, 0x00, 0x1D, false, 0x50, 0x00}},
      {"descriptor: another descriptor before it",
       {0x72, 0x0B, 0x00, 0x1D, 0, 0, 0, 26, 0x00, 0x0A, 0x80, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0x09, 0x0C, 0x01, 0x04, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0x40,
        0x51},
       Expected{0x0B, 0x00, 0x1D, false, 0x51, 0x04}},
      {"descriptor: a descriptor cut short is ignored",
       {0x72, 0x01, 0x00, 0x1D, 0, 0, 0, 6, 0x09, 0x0C, 0x01, 0x00, 0x00, 0x01},
       Expected{1, 0x00, 0x1D, false, -1, 0}},
      {"descriptor, deferred, header only", {0x73, 0x02, 0x04, 0x01},
       Expected{2, 0x04, 0x01, true, -1, 0}},
      {"empty", {}, std::nullopt},
      {"an unknown response code", {0x7F, 0, 0x06, 0, 0, 0, 0, 0}, std::nullopt},
      {"fixed, too short for the key", {0x70, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<SenseData> got = ParseSense(
        c.sense.data(), static_cast<unsigned>(c.sense.size()));
    // Stops the whole test on a mismatch, since the comparisons below dereference both optionals.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    EXPECT_EQ(got->key, c.expected->key);
    EXPECT_EQ(got->asc, c.expected->asc);
    EXPECT_EQ(got->ascq, c.expected->ascq);
    EXPECT_EQ(got->deferred, c.expected->deferred);
    // The sign of ataStatus decides whether registers must be there at all, so a parser that
    // invents them fails too.
    ASSERT_EQ(got->ata.has_value(), c.expected->ataStatus >= 0);
    if (got->ata) {
      EXPECT_EQ(got->ata->status, c.expected->ataStatus);
      EXPECT_EQ(got->ata->error, c.expected->ataError);
    }
  }
}

// What the platforms write reads back through the same parser.
TEST(SenseData, TheWrittenAnswersReadBack) {
  DeviceCommand command;
  AtaRegisters registers;
  registers.error = 0x04;
  registers.status = 0x51;
  registers.count = 0x0102;
  // Needs five bytes and count needs two, each byte different, so a byte lost or swapped between
  // writer and parser shows.
  registers.lba = 0x0000A1B2C3D4E5ull;
  registers.device = 0x40;
  AnswerAtaStatusSense(kSenseAbortedCommand, registers, command);
  EXPECT_EQ(command.status, kStatusCheckCondition);
  std::optional<SenseData> got = SenseOf(command);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->key, kSenseAbortedCommand);
  ASSERT_TRUE(got->ata);
  EXPECT_EQ(got->ata->count, 0x0102);
  EXPECT_EQ(got->ata->lba, 0x0000A1B2C3D4E5ull);
  EXPECT_EQ(got->ata->device, 0x40);
  EXPECT_EQ(got->ata->status, 0x51);
  // A check condition alone is not enough: the key here is aborted command.
  EXPECT_FALSE(IsUnitAttention(command));

  // Reuses the command, so the new answer must replace the key that the first one left.
  AnswerFixedSense(kSenseUnitAttention, kAscPowerOnOrReset, 0, command);
  EXPECT_TRUE(IsUnitAttention(command));
  command.status = kStatusGood;  // sense left over from an earlier command
  // The bytes still hold the unit attention that was just recognised; only the status changed, so
  // it alone must turn the answer.
  EXPECT_FALSE(IsUnitAttention(command));
}

}  // namespace
}  // namespace qv
