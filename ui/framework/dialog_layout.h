// A dialog's layout as data: the one description of a dialog from which the
// resource script is written and from which any other backend builds the
// same window. Texts are UTF-8; positions and sizes are dialog units.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ui/framework/dialog_init_data.h"
#include "ui/framework/window_constants.h"

namespace qv::ui {

struct ControlLayout {
  int id;
  ControlClass controlClass;
  const char* text;
  int x, y, width, height;  // a combo box's height is that of its open list
  std::uint32_t style;
  std::uint32_t exStyle;
};

// One entry of the initialisation data: a message with a text for a control.
struct DialogInitItem {
  int controlId;
  std::uint16_t message;
  const char* text;
};

struct DialogLayout {
  int id;
  std::uint16_t language;  // primary language in the low 10 bits, as LANGID
  const char* caption;
  std::uint32_t style;
  std::uint32_t exStyle;
  int x, y, width, height;
  const char* fontName;
  int pointSize;
  int fontWeight;
  bool italic;
  int charset;
  std::span<const ControlLayout> controls;  // in tab order
  std::span<const DialogInitItem> initItems;
};

// The initialisation data of `layout` as the resource holds it, texts in
// code page 932 with their terminating zero; empty when it has none.
std::vector<std::uint8_t> DialogInitDataOf(const DialogLayout& layout);

}  // namespace qv::ui
