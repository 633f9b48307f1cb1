// The crash report in the report dialog, on the thread that faulted.
#include "crash/exception_dialog.h"

#include "ui/exception_dialog/exception_dlg.h"

namespace qv {

void ShowExceptionDialog(const char* reportText) {
  CExceptionDlg dialog(nullptr);
  dialog.m_reportText = reportText;
  dialog.DoModal();
}

}  // namespace qv
