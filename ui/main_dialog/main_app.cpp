#include "ui/main_dialog/main_app.h"

#include "crash/crash_handler.h"
#include "ui/main_dialog/main_dlg.h"

namespace qv {

using namespace ui;

const MessageMapEntry CMainApp::kMessageEntries[] = {
    OnCommand<&CWinApp::OnHelp>(0, ID_HELP),
};
const MessageMap CMainApp::kMessageMap{&CWinApp::kMessageMap,
                                       kMessageEntries};

CMainApp::CMainApp() = default;

CMainApp::~CMainApp() = default;

const MessageMap* CMainApp::GetMessageMap() const { return &kMessageMap; }

bool CMainApp::InitInstance() {
  InstallCrashHandler();
  CWinApp::InitInstance();

  CMainDlg dialog(nullptr);
  m_pMainWnd = &dialog;
  dialog.DoModal();
  if (dialog.IsRunInProgress()) Ws().EndProcessNow(0);
  m_pMainWnd = nullptr;
  return false;
}

}  // namespace qv
