// The crash report dialog: the report in an edit box, a button that copies
// it to the clipboard, and a close button.
#pragma once

#include <string>

#include "ui/framework/dialog.h"

namespace qv {

class CExceptionDlg : public ui::CDialog {
 public:
  explicit CExceptionDlg(ui::CWnd* pParent = nullptr);
  ~CExceptionDlg() override;

  const ui::MessageMap* GetMessageMap() const override;
  static const ui::MessageMap kMessageMap;

  std::string m_reportText;

 protected:
  void DoDataExchange(ui::CDataExchange* pDX) override;

  // Copies the report as it was built; edits made in the box are not copied.
  void OnCopyReport();

 private:
  static const ui::MessageMapEntry kMessageEntries[];
};

}  // namespace qv
