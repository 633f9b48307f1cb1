/*
 * Queues a notice for the window without waiting for it to be handled; false when it could not be
 * queued.
 */
#include "platform/windows/window_notice_target.h"

namespace qv {

bool WindowNoticeTarget::Post(std::uint32_t message, std::uintptr_t wParam,
                              std::intptr_t lParam) {
  return PostMessageA(window_, message, wParam, lParam) != 0;
}

}  // namespace qv
