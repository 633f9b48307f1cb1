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

TEST(ReadCapacityRequest, SixteenAsksForItsWholeAnswerBehindTheSameHeader) {
  unsigned char ten[kRequestAreaBytes];
  unsigned char sixteen[kRequestAreaBytes];
  BuildCapacityRequest(Command::kReadCapacity10, ten);
  BuildCapacityRequest(Command::kReadCapacity16, sixteen);
  EXPECT_EQ(ten[6], 10);
  EXPECT_EQ(LoadLe32(ten + 12), 8u);
  EXPECT_EQ(std::vector<unsigned char>(ten + 28, ten + 44),
            (std::vector<unsigned char>{0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0, 0, 0, 0}));
  EXPECT_EQ(sixteen[6], 16);
  EXPECT_EQ(LoadLe32(sixteen + 12), 32u);
  EXPECT_EQ(std::vector<unsigned char>(sixteen + 28, sixteen + 44),
            (std::vector<unsigned char>{0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0, 0, 32, 0, 0}));
  // Everything else as for (10): sense, data offset, timeout, direction.
  EXPECT_EQ(std::memcmp(ten, sixteen, 6), 0);
  EXPECT_EQ(std::memcmp(ten + 7, sixteen + 7, 5), 0);
  EXPECT_EQ(std::memcmp(ten + 16, sixteen + 16, 12), 0);
  EXPECT_EQ(CapacityRequestOutputBytes(Command::kReadCapacity10), 88u);
  EXPECT_EQ(CapacityRequestOutputBytes(Command::kReadCapacity16), 112u);
}

struct AnswerCase {
  const char* what;
  Command command;
  unsigned char status;
  std::uint32_t transferred;
  std::uint64_t lastBlock;
  std::uint32_t blockBytes;
  bool usable;
  std::uint64_t sectors;  // when usable
};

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
      {"short (10)", Command::kReadCapacity10, 0, 4, 1000, 512, false, 0},
      {"short (16)", Command::kReadCapacity16, 0, 12, 1000, 512, false, 0},
      {"nothing transferred", Command::kReadCapacity10, 0, 0, 0, 0, false, 0},
      {"block length 0", Command::kReadCapacity10, 0, 8, 1000, 0, false, 0},
      {"520-byte blocks", Command::kReadCapacity16, 0, 32, 1000, 520, false, 0},
      {"256-byte blocks", Command::kReadCapacity10, 0, 8, 1000, 256, false, 0},
      {"128 KiB blocks", Command::kReadCapacity16, 0, 32, 1000, 131072, false, 0},
  };
  for (const AnswerCase& c : cases) {
    unsigned char area[kRequestAreaBytes];
    BuildCapacityRequest(c.command, area);
    area[2] = c.status;
    StoreLe32(area + 12, c.transferred);
    unsigned char* data = area + kRequestDataOffset;
    if (c.command == Command::kReadCapacity10) {
      StoreBe32(data, static_cast<std::uint32_t>(c.lastBlock));
      StoreBe32(data + 4, c.blockBytes);
    } else {
      StoreBe64(data, c.lastBlock);
      StoreBe32(data + 8, c.blockBytes);
    }
    const auto answer = ParseCapacityAnswer(c.command, area);
    ASSERT_EQ(answer.has_value(), c.usable) << c.what;
    if (!answer) continue;
    const DriveCapacity capacity = CapacityOf(*answer);
    EXPECT_EQ(capacity.sectors, c.sectors) << c.what;
    EXPECT_EQ(capacity.blockBytes, c.blockBytes) << c.what;
  }
}

}  // namespace
}  // namespace qv
