/*
 * Paints the icon by asking, for the centre of each pixel, which shape of a picture in the unit
 * square covers it, and packs such images into an .ico file. ColourAt picks the shape and
 * InsideArrowHead then adds the arrow's head; the result is kept as palette indices plus a
 * transparency flag. EncodeIconFile encodes all bitmaps before it writes anything, because the
 * directory in front of them needs their lengths and offsets.
 */
#include "ui/resources/program_icon.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// The enumerators are stored as pixel values and index kColours, so both lists must keep the same
// order. kColourCount sizes that table and has to stay last.
enum Colour : std::uint8_t {
  kClear = 0,
  kCase,
  kCaseEdge,
  kPlatter,
  kPlatterShine,
  kPlatterRing,
  kSpindle,
  kArm,
  kPivot,
  kArrow,
  kColourCount,
};

constexpr std::uint32_t kColours[kColourCount] = {
    0x000000,  // transparent pixels stay black under the mask
    0x3A4048, 0x20242A, 0xB8C0C8, 0xE8ECF0,
    0x8C949C, 0x2C3034, 0xC08030, 0x686E74, 0xD02828,
};

constexpr double kPi = 3.14159265358979323846;

double Distance(double x0, double y0, double x1, double y1) {
  return std::hypot(x1 - x0, y1 - y0);
}

// Distance from (x, y) to the segment from (x0, y0) to (x1, y1).
double DistanceToSegment(double x, double y, double x0, double y0, double x1,
                         double y1) {
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  // t is the place of the nearest point along the segment, 0 at its start and 1 at its end; the
  // clamp makes points beyond an end measure to that end. The two ends must differ, or the
  // division is by zero.
  const double t = std::clamp(((x - x0) * dx + (y - y0) * dy) /
                                  (dx * dx + dy * dy),
                              0.0, 1.0);
  return Distance(x, y, x0 + t * dx, y0 + t * dy);
}

bool InsideRoundedSquare(double x, double y, double low, double high,
                         double radius) {
  // The nearest point of a smaller square, pulled in by the radius on each side. For the case, the
  // corner (0.03, 0.03) goes to (0.17, 0.17), about 0.198 away and so outside the radius of 0.14.
  const double cx = std::clamp(x, low + radius, high - radius);
  const double cy = std::clamp(y, low + radius, high - radius);
  return Distance(x, y, cx, cy) <= radius;
}

// The colour at a point of the unit square (y downwards).
Colour ColourAt(double x, double y, double pixel) {
  if (!InsideRoundedSquare(x, y, 0.03, 0.97, 0.14)) return kClear;
  const double cx = 0.46, cy = 0.46;
  const double r = Distance(x, y, cx, cy);
  // The first match wins, so the order of the tests is the stacking order: the arm covers the
  // pivot and the spindle, and these cover the platter.
  if (DistanceToSegment(x, y, 0.84, 0.84, 0.58, 0.32) <= 0.045) return kArm;
  if (Distance(x, y, 0.84, 0.84) <= 0.09) return kPivot;
  if (r <= 0.07) return kSpindle;
  if (r <= 0.40) {
    // Because y grows downwards, 90 degrees points down and 180 degrees to the left.
    const double angle = std::atan2(y - cy, x - cx) * 180 / kPi;
    // The arc is at least one pixel wide: at size 16 a pixel is 0.0625, more than the 0.05 used at
    // larger sizes.
    if (r >= 0.28 && r <= 0.28 + std::max(0.05, pixel) && angle >= 120 &&
        angle <= 230) {
      return kArrow;
    }
    // Half a pixel to either side keeps the ring about one pixel wide at any size.
    if (std::fabs(r - 0.20) <= pixel * 0.5) return kPlatterRing;
    if (x < cx && y < cy && r >= 0.10 && r <= 0.17) return kPlatterShine;
    return kPlatter;
  }
  // The same square drawn in by one pixel; what lies between the two is the edge.
  if (!InsideRoundedSquare(x, y, 0.03 + pixel, 0.97 - pixel, 0.14)) {
    return kCaseEdge;
  }
  return kCase;
}

// The arrow head at the end of the red arc.
bool InsideArrowHead(double x, double y) {
  const double cx = 0.46, cy = 0.46;
  const double angle = 120 * kPi / 180;
  // 0.305 is the middle of the arc's band from 0.28 to 0.33. The tip lies on that circle, 0.45
  // radians or about 26 degrees before the arc's start at 120 degrees.
  const double tipX = cx + 0.305 * std::cos(angle - 0.45);
  const double tipY = cy + 0.305 * std::sin(angle - 0.45);
  const double baseX = cx + 0.305 * std::cos(angle);
  const double baseY = cy + 0.305 * std::sin(angle);
  // The permitted half-width falls from 0.09 at the base to nothing at the tip, about 0.136 away.
  // Farther out it is negative, which no distance can meet.
  return DistanceToSegment(x, y, baseX, baseY, tipX, tipY) <=
         0.09 * (1 - Distance(x, y, baseX, baseY) /
                         std::max(1e-9, Distance(tipX, tipY, baseX, baseY)));
}

void PutLittleEndian(std::vector<std::uint8_t>* out, std::uint32_t value,
                     int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

// Bitmap rows fill whole units of 4 bytes: 24 mask bits take 4 bytes and 48 take 8.
int RowBytes(int bitsPerRow) { return (bitsPerRow + 31) / 32 * 4; }

std::vector<std::uint8_t> EncodeBitmap(const IconImage& image) {
  const int size = image.size;
  const int colourRow = RowBytes(size * 8);
  const int maskRow = RowBytes(size);
  std::vector<std::uint8_t> out;
  PutLittleEndian(&out, 40, 4);         // biSize
  PutLittleEndian(&out, size, 4);       // biWidth
  PutLittleEndian(&out, size * 2, 4);   // biHeight: colours, then the mask
  PutLittleEndian(&out, 1, 2);          // biPlanes
  PutLittleEndian(&out, 8, 2);          // biBitCount
  PutLittleEndian(&out, 0, 4);          // biCompression: none
  // At size 16 a row takes 16 colour bytes and 4 mask bytes, so this is 320.
  PutLittleEndian(&out, (colourRow + maskRow) * size, 4);  // biSizeImage
  for (int i = 0; i < 4; ++i) {
    PutLittleEndian(&out, 0, 4);        // resolution x, y, colours used, important
  }
  // The header's zero for colours used means the full 256 at 8 bits, so the unused entries have to
  // be written too.
  for (const std::uint32_t colour : image.palette) {
    PutLittleEndian(&out, colour & 0xFFFFFF, 4);  // blue, green, red, 0
  }
  // A positive height in the header means that rows are stored from the bottom up, in the colours
  // and in the mask alike.
  for (int row = size - 1; row >= 0; --row) {
    for (int column = 0; column < colourRow; ++column) {
      out.push_back(column < size ? image.pixels[row * size + column] : 0);
    }
  }
  for (int row = size - 1; row >= 0; --row) {
    std::vector<std::uint8_t> bits(maskRow, 0);
    for (int column = 0; column < size; ++column) {
      if (image.transparent[row * size + column]) {
        // The leftmost pixel is the highest bit, and a set bit means transparent: column 10 sets
        // 0x20 in byte 1.
        bits[column / 8] |= static_cast<std::uint8_t>(0x80 >> (column % 8));
      }
    }
    out.insert(out.end(), bits.begin(), bits.end());
  }
  return out;
}

}  // namespace

IconImage PaintProgramIcon(int size) {
  IconImage image;
  image.size = size;
  // The palette entries after these keep their initial zero.
  std::copy(std::begin(kColours), std::end(kColours), image.palette.begin());
  image.pixels.resize(size * size);
  image.transparent.resize(size * size);
  const double pixel = 1.0 / size;
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      // Sampling at the pixel's centre puts column 0 of a 16-pixel icon at 0.03125.
      const double x = (column + 0.5) * pixel;
      const double y = (row + 0.5) * pixel;
      Colour colour = ColourAt(x, y, pixel);
      // The head replaces platter colours only, so the arm and the spindle stay in front of it and
      // it cannot spill onto the case.
      if (colour == kPlatter || colour == kPlatterRing ||
          colour == kPlatterShine) {
        if (InsideArrowHead(x, y)) colour = kArrow;
      }
      image.pixels[row * size + column] = colour;
      image.transparent[row * size + column] = colour == kClear;
    }
  }
  return image;
}

std::vector<std::uint8_t> EncodeIconFile(const std::vector<IconImage>& images) {
  std::vector<std::vector<std::uint8_t>> bitmaps;
  for (const IconImage& image : images) bitmaps.push_back(EncodeBitmap(image));

  std::vector<std::uint8_t> out;
  PutLittleEndian(&out, 0, 2);  // reserved
  PutLittleEndian(&out, 1, 2);  // type: icon
  PutLittleEndian(&out, static_cast<std::uint32_t>(images.size()), 2);
  // The first bitmap follows the 6-byte header and one 16-byte entry per image: with five images
  // it starts at 86.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    // A side has one byte, so 256 wraps to 0, which is how the icon format writes 256.
    out.push_back(static_cast<std::uint8_t>(images[i].size));  // width
    out.push_back(static_cast<std::uint8_t>(images[i].size));  // height
    out.push_back(0);                // colour count: 0 stands for 256
    out.push_back(0);                // reserved
    PutLittleEndian(&out, 1, 2);     // planes
    PutLittleEndian(&out, 8, 2);     // bits per pixel
    PutLittleEndian(&out, static_cast<std::uint32_t>(bitmaps[i].size()), 4);
    PutLittleEndian(&out, offset, 4);
    offset += static_cast<std::uint32_t>(bitmaps[i].size());
  }
  // The bitmaps must follow in the order of the directory entries, as the offsets were summed in
  // that order.
  for (const auto& bitmap : bitmaps) {
    out.insert(out.end(), bitmap.begin(), bitmap.end());
  }
  return out;
}

}  // namespace qv
