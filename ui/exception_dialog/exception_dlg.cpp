/*
 * Loads m_reportText into the report box when the dialog opens and copies that string, not the
 * box, on IDC_COPY_REPORT; the caller sets it before DoModal.
 */
#include "ui/exception_dialog/exception_dlg.h"

#include "ui/framework/clipboard.h"
#include "ui/main_dialog/resource_ids.h"

namespace qv {

using namespace ui;

const MessageMapEntry CExceptionDlg::kMessageEntries[] = {
    OnCommand<&CExceptionDlg::OnCopyReport>(BN_CLICKED, IDC_COPY_REPORT),
};
const MessageMap CExceptionDlg::kMessageMap{&CDialog::kMessageMap,
                                            kMessageEntries};

CExceptionDlg::CExceptionDlg(CWnd* pParent)
    : CDialog(IDD_EXCEPTION_DLG, pParent) {}

CExceptionDlg::~CExceptionDlg() = default;

const MessageMap* CExceptionDlg::GetMessageMap() const { return &kMessageMap; }

void CExceptionDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // A saving pass, such as the one OnOK runs, overwrites m_reportText with the box's text.
  DDX_Text(pDX, IDC_REPORT_TEXT, m_reportText);
}

void CExceptionDlg::OnCopyReport() {
  CopyTextToClipboard(*this, m_reportText);
}

}  // namespace qv
