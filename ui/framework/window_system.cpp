/*
 * Decides which window system the framework talks to and provides a notice target that posts
 * through it. Ws() looks afresh on every call, so UseWindowSystem takes effect from the next one.
 */
#include "ui/framework/window_system.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace qv::ui {

namespace {

std::atomic<WindowSystem*> g_installed{nullptr};

class PostingTarget final : public NoticeTarget {
 public:
  PostingTarget(WindowSystem& windowSystem, WindowHandle window)
      : windowSystem_(windowSystem), window_(window) {}
  bool Post(std::uint32_t message, std::uintptr_t wParam,
            std::intptr_t lParam) override {
    return windowSystem_.Post(window_, message, wParam, lParam);
  }

 private:
  // Not owned: the window system must outlive this target.
  WindowSystem& windowSystem_;
  WindowHandle window_;
};

}  // namespace

std::unique_ptr<NoticeTarget> PostingNoticeTarget(WindowSystem& windowSystem,
                                                  WindowHandle window) {
  return std::make_unique<PostingTarget>(windowSystem, window);
}

WindowSystem& Ws() {
  // The acquire pairs with the release in UseWindowSystem, so a thread that sees the pointer also
  // sees the object fully set up.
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
