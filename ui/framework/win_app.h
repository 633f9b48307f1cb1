// The application object: the program's single global CWinApp, constructed
// before the entry point runs, which then calls its InitInstance. A dialog
// application does all its work there and returns false.
#pragma once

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

  // The help command. The program installs no help file, so there is
  // nothing for it to open.
  void OnHelp();

  CWnd* m_pMainWnd = nullptr;
};

// The application object, or null before one is constructed.
CWinApp* AfxGetApp();

}  // namespace qv::ui
