/*
 * Converts a layout's initial items into their stored bytes, and gives no bytes at all, not even
 * the closing zero, when there are no items.
 */
#include "ui/framework/dialog_layout.h"

#include <string>

#include "ui/framework/text_encoding.h"

namespace qv::ui {

std::vector<std::uint8_t> DialogInitDataOf(const DialogLayout& layout) {
  if (layout.initItems.empty()) return {};
  std::vector<DialogInitEntry> entries;
  for (const DialogInitItem& item : layout.initItems) {
    std::string data = Utf8ToCp932(item.text);
    data.push_back('\0');
    entries.push_back({static_cast<std::uint16_t>(item.controlId),
                       item.message, std::move(data)});
  }
  return EncodeDialogInitData(entries);
}

}  // namespace qv::ui
