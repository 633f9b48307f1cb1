// Copying a text to the clipboard on a user's command.
#pragma once

#include <string_view>

#include "ui/framework/wnd.h"

namespace qv::ui {

// Puts `text` on the clipboard for `owner`. An empty text leaves the
// clipboard as it was: there is nothing to copy, and what the user had
// there is not lost. Failures are silent; true when the text was put there.
bool CopyTextToClipboard(const CWnd& owner, std::string_view text);

}  // namespace qv::ui
