// The application object: the program's single global CWinApp, constructed
// before the entry point runs, which then calls its InitInstance. A dialog
// application does all its work there and returns false.
#pragma once

#include <string>
#include <vector>

#include "ui/framework/message_map.h"
#include "ui/framework/wnd.h"

namespace qv::ui {

class CWinApp : public CCmdTarget {
 public:
  // Becomes the application that AfxGetApp() returns.
  CWinApp();
  ~CWinApp() override;

  const MessageMap* GetMessageMap() const override;
  static const MessageMap kMessageMap;

  // True would ask for an application message loop, which this framework,
  // made for dialog applications, does not have: either result ends the
  // program once InitInstance returns.
  virtual bool InitInstance();
  // Runs before InitInstance, which runs only when this returns true; the
  // place for the command line. Returns true by default.
  virtual bool InitApplication();

  // The help command. The program installs no help file, so there is
  // nothing for it to open.
  void OnHelp();

  CWnd* m_pMainWnd = nullptr;
  // The command line's arguments, UTF-8, without the program's name.
  std::vector<std::string> m_arguments;
  // The process's exit code once the application ends.
  int m_exitCode = 0;
};

// The application object, or null before one is constructed.
CWinApp* AfxGetApp();

}  // namespace qv::ui
