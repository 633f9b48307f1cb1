/*
 * Passes window operations to the window system behind Ws(), naming the target by m_hWnd. What it
 * keeps itself is small: which window got the focus after a disabling, the notice target, and a
 * mark set by Default(). A handler sets that mark while it runs, and TakeDefaultRequest reads and
 * clears it afterwards, so one request cannot carry over to the next message.
 */
#include "ui/framework/wnd.h"

namespace qv::ui {

CWnd::~CWnd() = default;

void CWnd::EnableWindow(bool enable) {
  // Asked before Enable, since disabling can itself move the focus away and the answer would then
  // be lost.
  const bool hadFocus = !enable && Ws().FocusedWindow() == m_hWnd;
  Ws().Enable(m_hWnd, enable);
  if (hadFocus) {
    m_lostFocusByDisabling = true;
    m_focusAfterDisabling = Ws().FocusedWindow();
  } else if (enable && m_lostFocusByDisabling) {
    // Cleared even when the focus has moved on, so that a later enabling cannot pull it back here.
    m_lostFocusByDisabling = false;
    if (Ws().FocusedWindow() == m_focusAfterDisabling) Ws().SetFocus(m_hWnd);
  }
}

bool CWnd::IsIconic() const { return Ws().IsMinimized(m_hWnd); }

std::string CWnd::GetWindowText() const { return Ws().Text(m_hWnd); }

void CWnd::SetWindowText(std::string_view text) { Ws().SetText(m_hWnd, text); }

int CWnd::GetWindowTextLength() const { return Ws().TextLength(m_hWnd); }

void CWnd::GetClientRect(Rect* rect) const { *rect = Ws().ClientRect(m_hWnd); }

LRESULT CWnd::SendMessage(std::uint32_t message, WPARAM wParam,
                          LPARAM lParam) {
  return Ws().Send(m_hWnd, message, wParam, lParam);
}

bool CWnd::PostMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  return Ws().Post(m_hWnd, message, wParam, lParam);
}

int CWnd::MessageBox(std::string_view text, std::string_view caption,
                     std::uint32_t type) {
  return Ws().ShowMessageBox(m_hWnd, text, caption, type);
}

NoticeTarget* CWnd::GetNoticeTarget() {
  if (!m_noticeTarget) m_noticeTarget = Ws().NoticeTargetFor(m_hWnd);
  return m_noticeTarget.get();
}

void CWnd::Default() { m_defaultRequested = true; }

bool CWnd::TakeDefaultRequest() {
  const bool requested = m_defaultRequested;
  m_defaultRequested = false;
  return requested;
}

void CWnd::OnPaint() { Default(); }

// Keeps only a pointer: the window must outlive this object, because the destructor needs its
// handle to end the painting.
CPaintDC::CPaintDC(CWnd* window)
    : m_window(window), m_paint(Ws().BeginPaint(window->m_hWnd)) {}

CPaintDC::~CPaintDC() { Ws().EndPaint(m_window->m_hWnd, m_paint); }

void CPaintDC::DrawIcon(int x, int y, IconHandle icon) {
  Ws().DrawIcon(m_paint.deviceContext, x, y, icon);
}

IconHandle LoadIcon(int id) { return Ws().LoadIconResource(id); }

int GetSystemMetrics(int index) { return Ws().SystemMetric(index); }

}  // namespace qv::ui
