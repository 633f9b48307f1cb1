// The program's icon as a PNG file, for the Linux desktop: the same
// drawing as the Windows icon, at any size.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/resources/program_icon.h"

namespace qv {

// A PNG file of `image`: 8-bit RGBA, transparent pixels with alpha 0.
std::vector<std::uint8_t> EncodePngFile(const IconImage& image);

}  // namespace qv
