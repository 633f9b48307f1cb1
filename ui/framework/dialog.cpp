/*
 * Runs a modal dialog from creation to result. DoModal has the window system create the window,
 * which calls back into HandleDialogMessage so that the controls are filled before the loop
 * starts. RunModalLoop then pulls messages until EndDialog clears m_bContinueModal; the window is
 * destroyed afterwards, in DoModal. One DoDataExchange serves loading and saving, with
 * CDataExchange carrying the direction and any failure.
 */
#include "ui/framework/dialog.h"

#include <string_view>

#include "ui/framework/dialog_init_data.h"
#include "ui/framework/text_encoding.h"
#include "ui/framework/win_app.h"

namespace qv::ui {

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
  // A control that is already bound keeps its handle, so later passes add no second entry to
  // m_boundControls.
  if (control.m_hWnd != 0) return;
  const WindowHandle item = pDX->m_pDlgWnd->GetDlgItem(id);
  if (item == 0) {
    pDX->Fail();
    return;
  }
  control.m_hWnd = item;
  pDX->m_pDlgWnd->m_boundControls.push_back(&control);
}

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
  const WindowHandle item = pDX->m_pDlgWnd->GetDlgItem(id);
  if (item == 0) {
    pDX->Fail();
  } else if (pDX->m_bSaveAndValidate) {
    value = Ws().Text(item);
  } else {
    Ws().SetText(item, value);
  }
}

const MessageMapEntry CDialog::kMessageEntries[] = {
    OnCommand<&CDialog::OnOK>(BN_CLICKED, IDOK),
    OnCommand<&CDialog::OnCancel>(BN_CLICKED, IDCANCEL),
};
const MessageMap CDialog::kMessageMap{&CCmdTarget::kMessageMap,
                                      kMessageEntries};

CDialog::CDialog(int templateId, CWnd* pParentWnd)
    : m_nIDTemplate(templateId), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

const MessageMap* CDialog::GetMessageMap() const { return &kMessageMap; }

std::intptr_t CDialog::DoModal() {
  const WindowHandle parent = m_pParentWnd ? m_pParentWnd->m_hWnd : 0;
  // Set before the window exists, because creation runs OnInitDialog; set later, it would undo an
  // EndDialog made there.
  m_bContinueModal = true;
  m_nModalResult = -1;
  const WindowHandle window =
      Ws().CreateDialogWindow(m_nIDTemplate, parent, *this);
  if (window == 0) return -1;
  // OnInitDialog may already have ended the dialog.
  if (m_bContinueModal) {
    if (!Ws().IsVisible(window)) Ws().Show(window, true);
    RunModalLoop();
  }
  Ws().DestroyWindow(window);
  // DDX_Control skips a control with a non-zero handle, so without this a second DoModal could not
  // bind it to the new window.
  for (CWnd* control : m_boundControls) control->m_hWnd = 0;
  m_boundControls.clear();
  m_hWnd = 0;
  return m_nModalResult;
}

void CDialog::RunModalLoop() {
  Message message;
  while (m_bContinueModal) {
    if (!Ws().NextMessage(&message)) {
      // Without further messages no handler could end the loop, so the dialog ends as failed.
      EndDialog(-1);
      break;
    }
    // An open drop-down list takes Enter and Escape itself (choosing or
    // closing the list) before the dialog's own keys see them.
    if (OpenListTakesKey(message) || !PreTranslateMessage(&message)) {
      Ws().Dispatch(message);
    }
  }
}

bool CDialog::OpenListTakesKey(const Message& message) {
  return message.message == WM_KEYDOWN &&
         (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE) &&
         Ws().Send(message.window, CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void CDialog::EndDialog(int result) {
  m_nModalResult = result;
  m_bContinueModal = false;
}

bool CDialog::UpdateData(bool saveAndValidate) {
  CDataExchange exchange(this, saveAndValidate);
  DoDataExchange(&exchange);
  return !exchange.Failed();
}

bool CDialog::PreTranslateMessage(Message* pMsg) {
  return Ws().DialogManagerHandles(m_hWnd, *pMsg);
}

WindowHandle CDialog::GetDlgItem(int id) const {
  return Ws().DialogItem(m_hWnd, id);
}

void CDialog::DoDataExchange(CDataExchange*) {}

bool CDialog::OnInitDialog() {
  // A template whose data or controls do not match the dialog's code cannot
  // be shown sensibly: end it as a failed dialog.
  if (!ApplyDialogInitData() || !UpdateData(false)) {
    EndDialog(-1);
    return false;
  }
  return true;
}

void CDialog::OnOK() {
  // A failed save leaves the dialog open.
  if (!UpdateData(true)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CDialog::ApplyDialogInitData() {
  const std::vector<std::uint8_t> data = Ws().DialogInitData(m_nIDTemplate);
  if (data.empty()) return true;
  std::vector<DialogInitEntry> entries;
  if (!ParseDialogInitData(data, &entries)) return false;
  for (const DialogInitEntry& entry : entries) {
    const WindowHandle control = GetDlgItem(entry.controlId);
    // An entry must name an existing control, add a string and end in a zero; the first that does
    // not fails the dialog.
    if (control == 0 || entry.message != kDialogInitAddString ||
        entry.data.empty() || entry.data.back() != '\0') {
      return false;
    }
    // The terminating zero is left out: three stored bytes, "AB" and its zero, give a text of
    // length 2.
    const std::string_view text(entry.data.data(), entry.data.size() - 1);
    if (Ws().AddListText(control, Cp932ToUtf8(text)) < 0) return false;
  }
  return true;
}

bool CDialog::HandleDialogMessage(WindowHandle window, std::uint32_t message,
                                  WPARAM wParam, LPARAM lParam,
                                  LRESULT* result) {
  if (message == WM_INITDIALOG) {
    // OnInitDialog finds the controls through m_hWnd, so the handle has to be stored first.
    m_hWnd = window;
    *result = OnInitDialog() ? 1 : 0;
    return true;
  }
  // A handler that ran may still have asked for default processing; false then reports the message
  // as unhandled.
  if (DispatchToMap(message, wParam, lParam, result)) {
    return !TakeDefaultRequest();
  }
  // Commands the dialog does not handle are the application's.
  if (message == WM_COMMAND && AfxGetApp() != nullptr) {
    return AfxGetApp()->DispatchToMap(message, wParam, lParam, result);
  }
  return false;
}

}  // namespace qv::ui
