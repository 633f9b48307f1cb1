/*
 * Turns calls on a bound control into window messages or, where a text is passed, into window
 * system calls on the control's handle.
 */
#include "ui/framework/controls.h"

namespace qv::ui {

void CEdit::SetSel(int start, int end) {
  SendMessage(EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

void CEdit::ReplaceSel(std::string_view text, bool canUndo) {
  Ws().ReplaceSelection(m_hWnd, text, canUndo);
}

int CEdit::GetLineCount() {
  return static_cast<int>(SendMessage(EM_GETLINECOUNT));
}

void CEdit::LineScroll(int lines, int chars) {
  // EM_LINESCROLL takes characters in wParam and lines in lParam, the reverse of the parameter
  // order here.
  SendMessage(EM_LINESCROLL, static_cast<WPARAM>(chars),
              static_cast<LPARAM>(lines));
}

int CComboBox::InsertString(int index, std::string_view text) {
  return Ws().InsertListText(m_hWnd, index, text);
}

int CComboBox::AddString(std::string_view text) {
  return Ws().AddListText(m_hWnd, text);
}

int CComboBox::GetCurSel() { return static_cast<int>(SendMessage(CB_GETCURSEL)); }

int CComboBox::SetCurSel(int select) {
  // An index of -1 clears the selection, and CB_ERR comes back even then.
  return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(select)));
}

}  // namespace qv::ui
