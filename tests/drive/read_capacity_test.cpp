// The READ CAPACITY requests as the platforms carry them, and which answers
// give a drive size.
#include "drive/read_capacity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/byte_order.h"

namespace qv {
namespace {

using Command = CapacityCommand;

// Checks the READ CAPACITY(10) and (16) requests byte for byte, then plays the drive: it writes a
// status, a residual and big-endian fields into a built command and hands that to
// ParseCapacityAnswer. An answer that cannot be used comes back empty. A usable one goes through
// CapacityOf, which turns the last block and the block length into a count of 512-byte sectors.
// The command only points to the caller's buffer, so the buffer has to live until the answer is
// parsed.
TEST(ReadCapacityRequest, EachAsksForItsWholeAnswerFromTheDevice) {
  unsigned char data[kCapacityAnswerBytes];
  const DeviceCommand ten = BuildCapacityCommand(Command::kReadCapacity10, data);
  const DeviceCommand sixteen =
      BuildCapacityCommand(Command::kReadCapacity16, data);
  EXPECT_EQ(std::vector<unsigned char>(ten.block, ten.block + ten.blockLength),
            (std::vector<unsigned char>{0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ten.dataBytes, 8u);
  EXPECT_EQ(std::vector<unsigned char>(sixteen.block,
                                       sixteen.block + sixteen.blockLength),
            (std::vector<unsigned char>{0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0, 0, 32, 0, 0}));
  // The length inside the command block, 32 in byte 13, must agree with the length of the buffer
  // given to the platform.
  EXPECT_EQ(sixteen.dataBytes, 32u);
  for (const DeviceCommand* c : {&ten, &sixteen}) {
    EXPECT_EQ(c->direction, CommandDirection::kFromDevice);
    EXPECT_EQ(c->data, data);
    EXPECT_EQ(c->timeoutMs, 5000u);
    EXPECT_TRUE(IsReadOnlyCommand(*c));
  }
}

// One answer as the drive would give it, with the size expected from it. The sectors are
// (lastBlock + 1) * blockBytes / 512: 244190645 with 4096-byte blocks gives 244190646 * 8 =
// 1953525168.
struct AnswerCase {
  const char* what;
  Command command;
  unsigned char status;
  // Bytes the platform claims to have moved. The test turns it into the residual, so it must not
  // exceed the data length of the command.
  std::uint32_t transferred;
  std::uint64_t lastBlock;
  std::uint32_t blockBytes;
  bool usable;
  std::uint64_t sectors;  // when usable
};

// The block length must lie between 512 and 65536, and 520 is refused inside that range. The size
// is bounded by signed 64-bit byte offsets: (1 << 54) - 1 sectors end at 2^63 - 512, while one
// sector more would reach 2^63 and is refused. A last block of all ones would wrap to 0 when 1 is
// added, and is refused as well.
TEST(ReadCapacityAnswer, OnlyAGoodWholeAnswerWithASaneBlockGivesASize) {
  const AnswerCase cases[] = {
      {"(10)", Command::kReadCapacity10, 0, 8, 976773167, 512, true, 976773168},
      {"(10) last block 0", Command::kReadCapacity10, 0, 8, 0, 512, true, 1},
      {"(10) saturated", Command::kReadCapacity10, 0, 8, 0xFFFFFFFF, 512, true,
       4294967296},
      {"(10) 4096-byte blocks", Command::kReadCapacity10, 0, 8, 244190645, 4096,
       true, 1953525168},
      {"(16) 4 TB", Command::kReadCapacity16, 0, 32, 7814037167, 512, true,
       7814037168},
      {"(16) 8 TB of 4096", Command::kReadCapacity16, 0, 32, 1953506645, 4096,
       true, 15628053168},
      {"(16) 64 KiB blocks", Command::kReadCapacity16, 0, 32, 99, 65536, true,
       12800},
      {"(16) the largest offset", Command::kReadCapacity16, 0, 32,
       (1ull << 54) - 2, 512, true, (1ull << 54) - 1},
      {"(16) beyond 64-bit offsets", Command::kReadCapacity16, 0, 32,
       (1ull << 54) - 1, 512, false, 0},
      {"(16) all ones", Command::kReadCapacity16, 0, 32, ~0ull, 512, false, 0},
      {"CHECK CONDITION", Command::kReadCapacity10, 0x02, 8, 1000, 512, false, 0},
      {"BUSY", Command::kReadCapacity16, 0x08, 32, 1000, 512, false, 0},
      // Bridges that report no transfer, or a short one, for a whole
      // answer: the content tells.
      {"(10) residual all", Command::kReadCapacity10, 0, 0, 1000, 512, true, 1001},
      {"(16) residual short", Command::kReadCapacity16, 0, 12, 1000, 4096,
       true, 8008},
      {"nothing there", Command::kReadCapacity10, 0, 0, 0, 0, false, 0},
      {"block length 0", Command::kReadCapacity10, 0, 8, 1000, 0, false, 0},
      {"520-byte blocks", Command::kReadCapacity16, 0, 32, 1000, 520, false, 0},
      {"256-byte blocks", Command::kReadCapacity10, 0, 8, 1000, 256, false, 0},
      {"128 KiB blocks", Command::kReadCapacity16, 0, 32, 1000, 131072, false, 0},
  };
  for (const AnswerCase& c : cases) {
    unsigned char data[kCapacityAnswerBytes];
    DeviceCommand answered = BuildCapacityCommand(c.command, data);
    answered.status = c.status;
    // The row with 12 of 32 bytes gets a residual of 20, and the one with 0 of 8 gets 8. Both are
    // still usable, since their content holds a valid block length.
    answered.residual = answered.dataBytes - c.transferred;
    // The two answers differ in layout: (10) has a 32-bit last block with the block length at byte
    // 4, (16) a 64-bit one with the block length at byte 8.
    if (c.command == Command::kReadCapacity10) {
      StoreBe32(data, static_cast<std::uint32_t>(c.lastBlock));
      StoreBe32(data + 4, c.blockBytes);
    } else {
      StoreBe64(data, c.lastBlock);
      StoreBe32(data + 8, c.blockBytes);
    }
    const auto answer = ParseCapacityAnswer(c.command, answered);
    // Stops the test on a mismatch, because an empty answer must not be dereferenced below.
    ASSERT_EQ(answer.has_value(), c.usable) << c.what;
    if (!answer) continue;
    const DriveCapacity capacity = CapacityOf(*answer);
    EXPECT_EQ(capacity.sectors, c.sectors) << c.what;
    EXPECT_EQ(capacity.blockBytes, c.blockBytes) << c.what;
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The exponent is the low half of byte 13, and the lowest aligned block is the low six bits of
// byte 14 followed by byte 15. So 13h gives 3, C0h and 01h give 1, and 3Fh and FFh give 3FFFh. An
// exponent of 3 over 512-byte blocks means 512 << 3 = 4096 bytes.
TEST(ReadCapacityAnswer, SixteenTellsThePhysicalBlock) {
  const struct {
    unsigned char byte13;
    unsigned char byte14;
    unsigned char byte15;
    unsigned exponent;
    std::uint32_t lowestAligned;
  } cases[] = {
      {0x00, 0x00, 0x00, 0, 0},
      {0x03, 0x00, 0x00, 3, 0},     // 512e: 8 logical blocks a physical one
      {0x03, 0x00, 0x07, 3, 7},     // aligned at block 7 (a jumpered disk)
      {0x13, 0xC0, 0x01, 3, 1},     // protection bits and LBPME bits ignored
      {0x0F, 0x3F, 0xFF, 15, 0x3FFF},
  };
  for (const auto& c : cases) {
    unsigned char data[kCapacityAnswerBytes];
    DeviceCommand answered = BuildCapacityCommand(Command::kReadCapacity16, data);
    answered.residual = 0;
    // A valid last block and block length are needed in every row, or the parser would refuse the
    // answer before the bytes under test mattered.
    StoreBe64(data, 1000);
    StoreBe32(data + 8, 512);
    data[13] = c.byte13;
    data[14] = c.byte14;
    data[15] = c.byte15;
    const auto answer = ParseCapacityAnswer(Command::kReadCapacity16, answered);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->physicalExponent, c.exponent) << int{c.byte13};
    EXPECT_EQ(answer->lowestAlignedBlock, c.lowestAligned) << int{c.byte13};
  }
}

}  // namespace
}  // namespace qv
