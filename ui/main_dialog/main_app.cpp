#include "ui/main_dialog/main_app.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "crash/crash_handler.h"
#include "crash/exception_dialog.h"
#include "platform/display_text.h"
#include "platform/version.h"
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

bool CMainApp::InitApplication() {
  std::string error;
  if (!ParseDialogCommandLine(m_arguments, &m_commandLine, &error)) {
    // The line may quote a file: shown as the command line shows it.
    std::fprintf(stderr, "quenvarix: %s\n", DisplayText(error).c_str());
    Ws().ShowMessageBox(0, error, "Quenvarix", MB_OK | MB_ICONERROR);
    m_exitCode = 2;
    return false;
  }
  if (!m_commandLine.printOnly.empty()) {
    // A program without a console (Windows) shows it in a plain box.
    const std::string& text = m_commandLine.printOnly;
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
      Ws().ShowMessageBox(0, text, "Quenvarix", MB_OK);
    }
    m_exitCode = 0;
    return false;
  }
  if (m_commandLine.showCrashReport) {
    const std::string report(std::istreambuf_iterator<char>(std::cin), {});
    ShowExceptionDialog(report.c_str());
    return false;
  }
  if (m_commandLine.drive) {
    // The version is the program's own: read (and kept) before a simulated
    // platform stands in for the machine's.
    GetVersionString();
    UsePlatform(m_commandLine.drive.get());
  }
  return true;
}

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
