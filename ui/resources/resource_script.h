// The resource script of the program's dialogs, written from their layouts,
// so that the compiled templates cannot drift from the layout tables.
#pragma once

#include <span>
#include <string>

#include "ui/framework/dialog_layout.h"

namespace qv {

// A script for windres: icon `iconId` from `iconPath`, then each dialog as a
// DIALOGEX in its language, followed by its initialisation data (DLGINIT,
// resource type 240) when it has any. Texts are written as UTF-16 escapes
// and the initialisation data as code-page-932 bytes, so the script is pure
// ASCII and reads the same under any code page.
std::string WriteResourceScript(std::span<const ui::DialogLayout* const> layouts,
                                int iconId, const std::string& iconPath,
                                unsigned short iconLanguage);

}  // namespace qv
