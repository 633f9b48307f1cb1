/*
 * Posts numbered messages through a WindowNoticeTarget to a window of the test's own thread, then
 * takes them off that thread's queue and compares them.
 */
#include <gtest/gtest.h>

#include "platform/windows/window_notice_target.h"

namespace qv {
namespace {

// A message-only window on this thread receives the notices.
TEST(WindowNoticeTarget, PostsReachTheWindowInOrderUnchanged) {
  const HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0,
                                      HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  WindowNoticeTarget target(window);
  constexpr UINT kMessage = WM_USER + 1;
  for (std::intptr_t lParam : {0, 1, 2}) {
    EXPECT_TRUE(target.Post(kMessage, 0, lParam));
  }
  for (std::intptr_t lParam : {0, 1, 2}) {
    MSG message;
    // PeekMessageA does not wait, so a lost post fails the test instead of hanging it.
    ASSERT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, kMessage);
    EXPECT_EQ(message.wParam, 0u);
    EXPECT_EQ(message.lParam, lParam);
  }
  DestroyWindow(window);
  // Once the window is gone, Post must report failure.
  EXPECT_FALSE(target.Post(kMessage, 0, 0));
}

}  // namespace
}  // namespace qv
