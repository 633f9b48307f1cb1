// Build step: writes the program's icon as a PNG file of the given size,
// for the desktop entry and the window program.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/icon_png/png_file.h"

int main(int argc, char** argv) {
  const int size = argc == 3 ? std::atoi(argv[2]) : 0;
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "usage: %s OUTPUT.png SIZE (16 to 1024)\n", argv[0]);
    return 2;
  }
  const std::vector<std::uint8_t> png =
      qv::EncodePngFile(qv::PaintProgramIcon(size));
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  if (std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
