/*
 * Turns painted icons into Qt images by looking up each palette index and adding alpha, and
 * gathers two sizes, each painted on its own instead of scaled, into one icon.
 */
#include "ui/resources/program_icon_qt.h"

#include <QPixmap>

namespace qv {

QImage ToQImage(const IconImage& image) {
  QImage out(image.size, image.size, QImage::Format_ARGB32);
  for (int row = 0; row < image.size; ++row) {
    for (int column = 0; column < image.size; ++column) {
      const std::size_t at = static_cast<std::size_t>(row * image.size + column);
      const std::uint32_t colour = image.palette[image.pixels[at]];
      // Palette entries carry no alpha, so opaque pixels need 0xFF in the top byte.
      out.setPixel(column, row,
                   image.transparent[at] ? 0u : (0xFF000000u | colour));
    }
  }
  return out;
}

QIcon ProgramQIcon() {
  QIcon icon;
  for (const int size : {32, 16}) {
    icon.addPixmap(QPixmap::fromImage(ToQImage(PaintProgramIcon(size))));
  }
  return icon;
}

}  // namespace qv
