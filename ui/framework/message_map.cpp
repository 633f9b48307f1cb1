/*
 * Finds a message's handler by walking from the object's own table to those of its bases, then
 * runs it. The first match wins, so a derived class's row hides its base's.
 */
#include "ui/framework/message_map.h"

namespace qv::ui {

const MessageMapEntry* MessageMap::Find(std::uint32_t message,
                                        WPARAM wParam) const {
  for (const MessageMap* map = this; map != nullptr; map = map->base) {
    for (const MessageMapEntry& entry : map->entries) {
      if (entry.message != message) continue;
      if (message != WM_COMMAND) return &entry;
      // Both sides are compared as 16 bits, so an id of -1 matches a low word of 0xFFFF.
      if (entry.code == HiWord(wParam) && static_cast<std::uint16_t>(entry.id) == LoWord(wParam)) {
        return &entry;
      }
    }
  }
  return nullptr;
}

const MessageMap CCmdTarget::kMessageMap{nullptr, {}};

const MessageMap* CCmdTarget::GetMessageMap() const { return &kMessageMap; }

bool CCmdTarget::DispatchToMap(std::uint32_t message, WPARAM wParam,
                               LPARAM lParam, LRESULT* result) {
  const MessageMapEntry* entry = GetMessageMap()->Find(message, wParam);
  if (entry == nullptr) return false;
  *result = entry->handler(*this, wParam, lParam);
  return true;
}

}  // namespace qv::ui
