// The framework's window system on Win32, through the wide-character calls.
#pragma once

#include "ui/framework/window_system.h"

namespace qv::ui {

WindowSystem& Win32WindowSystem();

}  // namespace qv::ui
