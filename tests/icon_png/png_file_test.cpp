// The icon's PNG file: read back chunk by chunk, every pixel must be the
// drawing's own colour, with the drawing's transparency.
#include "tools/icon_png/png_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace qv {
namespace {

// The top byte is widened first because a value of 0x80 or more shifted by 24 would not fit an
// int. The bytes 00 00 01 00 give 256, and at() throws when fewer than four bytes are left.
std::uint32_t BigEndian(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes.at(at)) << 24 | bytes.at(at + 1) << 16 |
         bytes.at(at + 2) << 8 | bytes.at(at + 3);
}

struct Chunk {
  std::string type;
  std::vector<std::uint8_t> data;
};

// The chunks after the signature, each with its CRC checked.
std::vector<Chunk> ReadChunks(const std::vector<std::uint8_t>& file) {
  std::vector<Chunk> chunks;
  // The signature takes the first 8 bytes.
  std::size_t at = 8;
  // A chunk has 12 bytes besides its data: length, type and CRC, four each. An empty chunk at the
  // very end therefore still passes this test.
  while (at + 12 <= file.size()) {
    const std::uint32_t length = BigEndian(file, at);
    EXPECT_LE(at + 12 + length, file.size());
    // The expectation above only records the failure, so the loop must stop here before it reads
    // past the buffer.
    if (at + 12 + length > file.size()) break;
    const std::uint8_t* type = file.data() + at + 4;
    // The CRC covers the type and the data but not the length field.
    EXPECT_EQ(crc32(0L, type, 4 + length), BigEndian(file, at + 8 + length));
    chunks.push_back({std::string(type, type + 4),
                      std::vector<std::uint8_t>(type + 4, type + 4 + length)});
    at += 12 + length;
  }
  // Trailing bytes too few for a chunk, or a chunk cut short, leave the position before the end.
  EXPECT_EQ(at, file.size());
  return chunks;
}

TEST(IconPngTest, EveryPixelIsTheDrawingsColour) {
  for (const int size : {16, 48, 256}) {
    SCOPED_TRACE(size);
    const IconImage image = PaintProgramIcon(size);
    const std::vector<std::uint8_t> file = EncodePngFile(image);
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "\x89PNG\r\n\x1a\n");

    const std::vector<Chunk> chunks = ReadChunks(file);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    ASSERT_EQ(chunks[0].data.size(), 13u);
    EXPECT_EQ(BigEndian(chunks[0].data, 0), static_cast<std::uint32_t>(size));
    EXPECT_EQ(BigEndian(chunks[0].data, 4), static_cast<std::uint32_t>(size));
    // Depth 8 and colour type 6 mean four bytes a pixel, red, green, blue and alpha, which the
    // pixel loop below relies on.
    EXPECT_EQ(std::vector<std::uint8_t>(chunks[0].data.begin() + 8,
                                        chunks[0].data.end()),
              (std::vector<std::uint8_t>{8, 6, 0, 0, 0}));
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].data.empty());

    // Every row starts with a filter byte: size 16 gives 65 bytes a row and 1040 in all.
    const std::size_t rowBytes = 1 + 4 * static_cast<std::size_t>(size);
    // The spare byte lets a stream that is one byte too long unpack, so that the length check
    // below reports it.
    std::vector<std::uint8_t> rows(rowBytes * size + 1);
    uLongf length = rows.size();
    ASSERT_EQ(uncompress(rows.data(), &length, chunks[1].data.data(),
                         chunks[1].data.size()),
              Z_OK);
    ASSERT_EQ(length, rowBytes * size);
    int wrong = 0;
    for (int row = 0; row < size; ++row) {
      const std::uint8_t* line = rows.data() + row * rowBytes;
      // Filter 0 leaves the bytes as they are, so pixels can be compared directly.
      EXPECT_EQ(line[0], 0) << "filter of row " << row;
      for (int column = 0; column < size; ++column) {
        const int at = row * size + column;
        const std::uint32_t colour = image.palette[image.pixels[at]];
        const std::uint8_t* pixel = line + 1 + 4 * column;
        const std::uint32_t rgb =
            static_cast<std::uint32_t>(pixel[0]) << 16 | pixel[1] << 8 | pixel[2];
        // The colour must match even where the pixel is transparent.
        if (rgb != colour || pixel[3] != (image.transparent[at] ? 0 : 255)) {
          ++wrong;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace qv
