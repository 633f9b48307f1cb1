// The layouts of the program's two dialogs, the main dialog (102) and the
// exception dialog (130), with the main dialog's initialisation data.
#pragma once

#include <span>

#include "ui/framework/dialog_layout.h"

namespace qv {

const ui::DialogLayout& MainDialogLayout();
const ui::DialogLayout& ExceptionDialogLayout();

// Both, in resource-number order.
std::span<const ui::DialogLayout* const> ProgramDialogLayouts();

}  // namespace qv
