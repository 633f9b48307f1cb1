// A dialog run modally on a template from the program's resources.
//
// DoModal builds the window, whose WM_INITDIALOG calls OnInitDialog; the
// base OnInitDialog applies the template's initialisation data and loads the
// controls through DoDataExchange. The modal loop hands every message first
// to PreTranslateMessage, whose base gives it to the dialog manager, and
// dispatches what neither took; only Enter and Escape in an open drop-down
// list go straight to the list. Messages reach the handlers of the message
// map chain; WM_COMMAND that no dialog row takes goes on to the application.
// OnOK (after saving the data exchange) and OnCancel end the loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/framework/message_map.h"
#include "ui/framework/window_system.h"
#include "ui/framework/wnd.h"

namespace qv::ui {

class CDialog;

// One pass of DoDataExchange: loading the controls, or saving them back.
class CDataExchange {
 public:
  CDataExchange(CDialog* dialog, bool saveAndValidate)
      : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

  CDialog* m_pDlgWnd;
  bool m_bSaveAndValidate;

  // Marks the pass as failed: UpdateData then returns false.
  void Fail() { m_bFailed = true; }
  bool Failed() const { return m_bFailed; }

 private:
  bool m_bFailed = false;
};

// Binds `control` to the dialog's control `id` on the first pass.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// Moves a text between `value` and control `id`, in the pass's direction.
void DDX_Text(CDataExchange* pDX, int id, std::string& value);

class CDialog : public CWnd, private DialogHost {
 public:
  CDialog(int templateId, CWnd* pParentWnd);
  ~CDialog() override;

  const MessageMap* GetMessageMap() const override;
  static const MessageMap kMessageMap;

  // Runs the dialog until it ends; its result, or -1 when the window could
  // not be made or its initialisation data could not be applied.
  virtual std::intptr_t DoModal();
  void EndDialog(int result);

  // Loads the controls (false) or saves them back (true); false on failure.
  bool UpdateData(bool saveAndValidate = true);

  virtual bool PreTranslateMessage(Message* pMsg);

  // The dialog's control `id`, or 0.
  WindowHandle GetDlgItem(int id) const;

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);
  virtual bool OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

 private:
  bool HandleDialogMessage(WindowHandle window, std::uint32_t message,
                           WPARAM wParam, LPARAM lParam,
                           LRESULT* result) override;
  // Sends each entry of the template's initialisation data to its control.
  bool ApplyDialogInitData();
  void RunModalLoop();
  static bool OpenListTakesKey(const Message& message);

  int m_nIDTemplate;
  CWnd* m_pParentWnd;
  bool m_bContinueModal = false;
  std::intptr_t m_nModalResult = -1;
  std::vector<CWnd*> m_boundControls;

  static const MessageMapEntry kMessageEntries[];
  friend void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
};

}  // namespace qv::ui
