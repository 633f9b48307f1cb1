// The program's icon as Qt images, from the drawing code of the Windows icon.
#pragma once

#include <QIcon>
#include <QImage>

#include "ui/resources/program_icon.h"

namespace qv {

// `image` with its palette and its transparent pixels.
QImage ToQImage(const IconImage& image);

// The 32 x 32 and 16 x 16 images in one icon.
QIcon ProgramQIcon();

}  // namespace qv
