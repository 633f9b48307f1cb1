// Progress notices for the dialog: each one becomes a window message posted
// to the dialog's window, which handles it on its own thread.
#pragma once

#include <windows.h>

#include "platform/platform.h"

namespace qv {

class WindowNoticeTarget final : public NoticeTarget {
 public:
  explicit WindowNoticeTarget(HWND window) : window_(window) {}

  bool Post(std::uint32_t message, std::uintptr_t wParam,
            std::intptr_t lParam) override;

 private:
  HWND window_;
};

}  // namespace qv
