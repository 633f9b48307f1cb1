// Thin wrappers of the three control kinds that the dialogs bind.
#pragma once

#include <string_view>

#include "ui/framework/wnd.h"

namespace qv::ui {

class CEdit : public CWnd {
 public:
  void SetSel(int start, int end);
  void ReplaceSel(std::string_view text, bool canUndo = false);
  int GetLineCount();
  void LineScroll(int lines, int chars = 0);
};

class CComboBox : public CWnd {
 public:
  int InsertString(int index, std::string_view text);
  int AddString(std::string_view text);
  int GetCurSel();
  int SetCurSel(int select);
};

class CButton : public CWnd {};

}  // namespace qv::ui
