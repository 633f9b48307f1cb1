// Builds without a desktop backend of their own: windows exist there only
// through an installed window system (the tests' fake).
#include "ui/framework/window_system.h"

namespace qv::ui {

WindowSystem* NativeWindowSystem() { return nullptr; }

}  // namespace qv::ui
