/*
 * Keeps track of the current application object and runs it: constructing a CWinApp registers it,
 * and RunApplication finds it, hands it the arguments, calls its two start-up methods and returns
 * its exit code.
 */
#include "ui/framework/win_app.h"

#include "ui/framework/application_entry.h"

namespace qv::ui {

namespace {
CWinApp* g_application = nullptr;
}  // namespace

const MessageMap CWinApp::kMessageMap{&CCmdTarget::kMessageMap, {}};

CWinApp::CWinApp() { g_application = this; }

CWinApp::~CWinApp() {
  // A later application may have taken the place; it stays registered.
  if (g_application == this) g_application = nullptr;
}

const MessageMap* CWinApp::GetMessageMap() const { return &kMessageMap; }

bool CWinApp::InitInstance() { return true; }

void CWinApp::OnHelp() {}

CWinApp* AfxGetApp() { return g_application; }

bool CWinApp::InitApplication() { return true; }

int RunApplication(std::vector<std::string> arguments) {
  CWinApp* application = AfxGetApp();
  if (application == nullptr) return 1;
  application->m_arguments = std::move(arguments);
  if (application->InitApplication()) application->InitInstance();
  return application->m_exitCode;
}

}  // namespace qv::ui
