#include "ui/framework/window_system.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace qv::ui {

namespace {
std::atomic<WindowSystem*> g_installed{nullptr};
}  // namespace

WindowSystem& Ws() {
  if (WindowSystem* installed = g_installed.load(std::memory_order_acquire)) {
    return *installed;
  }
  if (WindowSystem* native = NativeWindowSystem()) return *native;
  std::fputs("Quenvarix: this build has no window system to show a window\n",
             stderr);
  std::abort();
}

void UseWindowSystem(WindowSystem* windowSystem) {
  g_installed.store(windowSystem, std::memory_order_release);
}

}  // namespace qv::ui
