// Build step: writes the program's 32 x 32 icon as the PNG file named by the
// only argument.
#include <cstdio>

#include "ui/resources/program_icon_qt.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  if (!qv::ToQImage(qv::PaintProgramIcon(32)).save(argv[1], "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
