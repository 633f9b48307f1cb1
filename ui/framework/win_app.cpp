#include "ui/framework/win_app.h"

#include "ui/framework/application_entry.h"

namespace qv::ui {

namespace {
CWinApp* g_application = nullptr;
}  // namespace

const MessageMap CWinApp::kMessageMap{&CCmdTarget::kMessageMap, {}};

CWinApp::CWinApp() { g_application = this; }

CWinApp::~CWinApp() {
  if (g_application == this) g_application = nullptr;
}

const MessageMap* CWinApp::GetMessageMap() const { return &kMessageMap; }

bool CWinApp::InitInstance() { return true; }

void CWinApp::OnHelp() {}

CWinApp* AfxGetApp() { return g_application; }

int RunApplication() {
  CWinApp* application = AfxGetApp();
  if (application == nullptr) return 1;
  application->InitInstance();
  return 0;
}

}  // namespace qv::ui
