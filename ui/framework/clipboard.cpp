/*
 * Hands non-empty text to the window system's clipboard under the owner's handle.
 */
#include "ui/framework/clipboard.h"

namespace qv::ui {

bool CopyTextToClipboard(const CWnd& owner, std::string_view text) {
  if (text.empty()) return false;
  return Ws().PutTextOnClipboard(owner.m_hWnd, text);
}

}  // namespace qv::ui
