/*
 * Builds a PNG file in memory from a palette image. The pixels are expanded to RGBA rows,
 * compressed with zlib and wrapped in chunks, each appended to the same growing byte vector.
 */
#include "tools/icon_png/png_file.h"

#include <zlib.h>

#include <string_view>

namespace qv {

namespace {

// Most significant byte first, as PNG requires: 300 becomes 00 00 01 2C.
void PutBigEndian(std::vector<std::uint8_t>* out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out->push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// Length, type, data, and the CRC over type and data.
void PutChunk(std::vector<std::uint8_t>* out, std::string_view type,
              const std::vector<std::uint8_t>& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  // Marks where the type begins, because the CRC must leave out the length just written.
  const std::size_t typeAt = out->size();
  out->insert(out->end(), type.begin(), type.end());
  out->insert(out->end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out->data() + typeAt,
                          static_cast<uInt>(out->size() - typeAt));
  PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

// Each row: filter type 0 (none), then red, green, blue, alpha per pixel.
std::vector<std::uint8_t> Scanlines(const IconImage& image) {
  std::vector<std::uint8_t> rows;
  // One filter byte and four bytes per pixel in each row: a size of 16 takes 16 * 65 = 1040 bytes.
  rows.reserve(static_cast<std::size_t>(image.size) * (1 + 4 * image.size));
  for (int row = 0; row < image.size; ++row) {
    rows.push_back(0);
    for (int column = 0; column < image.size; ++column) {
      const int at = row * image.size + column;
      const std::uint32_t colour = image.palette[image.pixels[at]];
      rows.push_back(static_cast<std::uint8_t>(colour >> 16));
      rows.push_back(static_cast<std::uint8_t>(colour >> 8));
      rows.push_back(static_cast<std::uint8_t>(colour));
      // Alpha comes from the separate transparency flags; the palette entry supplies only red,
      // green and blue from its low 24 bits.
      rows.push_back(image.transparent[at] ? 0 : 255);
    }
  }
  return rows;
}

std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& bytes) {
  // compressBound gives the largest size the output can need. compress2 then overwrites size with
  // the length really used, and the resize cuts the unused tail.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<std::uint8_t> out(size);
  compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()),
            Z_BEST_COMPRESSION);
  out.resize(size);
  return out;
}

}  // namespace

std::vector<std::uint8_t> EncodePngFile(const IconImage& image) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBigEndian(&header, static_cast<std::uint32_t>(image.size));  // width
  PutBigEndian(&header, static_cast<std::uint32_t>(image.size));  // height
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate,
                                                 // no filter, not interlaced
  PutChunk(&out, "IHDR", header);
  // PNG wants IHDR first and IEND last, with the pixel data between them.
  PutChunk(&out, "IDAT", Compress(Scanlines(image)));
  PutChunk(&out, "IEND", {});
  return out;
}

}  // namespace qv
