// A window of the framework: a handle and thin calls on it through the
// window system in use. CWnd owns nothing; the window belongs to whoever
// created it (a dialog and its controls belong to the dialog).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "ui/framework/message_map.h"
#include "ui/framework/window_system.h"

namespace qv::ui {

class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  ~CWnd() override;

  WindowHandle m_hWnd = 0;

  // A window disabled while it has the focus gets the focus back when it is
  // enabled again, unless the focus has moved on since: a disabled window
  // cannot keep the focus, and without this nothing would have it (Win32)
  // or a neighbour would (Qt) once the window is usable again.
  void EnableWindow(bool enable);
  bool IsIconic() const;
  std::string GetWindowText() const;
  void SetWindowText(std::string_view text);
  int GetWindowTextLength() const;
  void GetClientRect(Rect* rect) const;
  LRESULT SendMessage(std::uint32_t message, WPARAM wParam = 0,
                      LPARAM lParam = 0);
  bool PostMessage(std::uint32_t message, WPARAM wParam = 0,
                   LPARAM lParam = 0);
  // A box owned by this window.
  int MessageBox(std::string_view text, std::string_view caption,
                 std::uint32_t type);

  // Where workers post notices for this window; made on first use and kept
  // for the life of this object.
  NoticeTarget* GetNoticeTarget();

  // Leaves the message being handled to the window system's default
  // processing once the handler returns.
  void Default();
  // Whether the handler that just ran asked for Default(); clears the mark.
  bool TakeDefaultRequest();

 protected:
  void OnPaint();

 private:
  std::unique_ptr<NoticeTarget> m_noticeTarget;
  bool m_defaultRequested = false;
  bool m_lostFocusByDisabling = false;
  WindowHandle m_focusAfterDisabling = 0;  // where the focus went then
};

// Painting of one window between the constructor and the destructor.
class CPaintDC {
 public:
  explicit CPaintDC(CWnd* window);
  ~CPaintDC();
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;

  DeviceContextHandle GetSafeHdc() const { return m_paint.deviceContext; }
  void DrawIcon(int x, int y, IconHandle icon);

 private:
  CWnd* m_window;
  PaintSession m_paint;
};

// Icon `id` from the program's resources.
IconHandle LoadIcon(int id);
int GetSystemMetrics(int index);

}  // namespace qv::ui
