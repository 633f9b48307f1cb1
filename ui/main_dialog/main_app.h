// The application: installs the crash handler and runs the main dialog.
#pragma once

#include "ui/framework/win_app.h"
#include "ui/main_dialog/dialog_command_line.h"

namespace qv {

class CMainApp : public ui::CWinApp {
 public:
  CMainApp();
  ~CMainApp() override;

  const ui::MessageMap* GetMessageMap() const override;
  static const ui::MessageMap kMessageMap;

  // Runs the main dialog and returns false, which ends the program. When the
  // dialog closes during a run, the process ends at once: the worker still
  // uses the dialog's context, and stopping it where it stands (it only
  // reads) is safe, while waiting could keep an invisible process alive for
  // minutes.
  bool InitInstance() override;
  // The command line (dialog_command_line.h): puts a demonstration drive in
  // place of the machine's drives, or shows a crash report instead of the
  // main dialog. Bad input is shown in an error box and ends the program
  // with status 2.
  bool InitApplication() override;

 private:
  DialogCommandLine m_commandLine;
  static const ui::MessageMapEntry kMessageEntries[];
};

}  // namespace qv
