// The program's only window: pick a drive, start a run, watch the log grow,
// copy the result reports or the whole log to the clipboard.
#pragma once

#include <memory>
#include <thread>

#include "estimate/estimation_context.h"
#include "estimate/estimation_run.h"
#include "estimate/surface_profile.h"
#include "ui/framework/controls.h"
#include "ui/framework/dialog.h"

namespace qv {

class CMainDlg : public ui::CDialog {
 public:
  explicit CMainDlg(ui::CWnd* pParent = nullptr);
  ~CMainDlg() override;

  const ui::MessageMap* GetMessageMap() const override;
  static const ui::MessageMap kMessageMap;

  // From Start until the run's last notice has been handled: the worker may
  // still be using m_context.
  bool IsRunInProgress() const { return m_worker.joinable(); }

 protected:
  void DoDataExchange(ui::CDataExchange* pDX) override;
  bool PreTranslateMessage(ui::Message* pMsg) override;
  bool OnInitDialog() override;

  void OnPaint();
  ui::IconHandle OnQueryDragIcon();
  void OnBnClickedStart();
  ui::LRESULT OnLogUpdate(ui::WPARAM wParam, ui::LPARAM lParam);
  void OnBnClickedCopy();
  void OnBnClickedClose();
  ui::LRESULT OnSysCommand(ui::WPARAM wParam, ui::LPARAM lParam);

  // Asks where to save the last finished run's picture, writes it there and
  // opens it with the desktop's viewer.
  void SaveLastRunPicture();

  // Asks where to save the surface picture, then profiles the chosen drive
  // on the worker; the picture is written and opened when the run ends.
  void StartSurfaceProfile();
  void FinishSurfaceProfile();
  // The controls that start runs, off while one goes.
  void EnableRunControls(bool enable);
  // Before a run or a profile on the worker: the controls off, and the help
  // text out of the log.
  void PrepareForWork();

  // Asks "終了しますか？"; true for Yes.
  bool ConfirmQuit();

  ui::IconHandle m_hIcon;
  EstimationContext m_context;
  ui::CEdit m_editLog;
  ui::CComboBox m_comboDrive;
  ui::CButton m_btnStart;
  ui::CButton m_btnClose;
  bool m_bShowHelp;
  ui::CComboBox m_comboView;
  bool m_bHelpInLog;
  // Why the list holds no drive, shown above the help; empty when it holds
  // one.
  std::string m_noDriveReason;
  // What the worker of the current run fills, and the last finished run.
  std::unique_ptr<RunRecord> m_runRecord;
  std::unique_ptr<RunRecord> m_lastRun;
  // The surface profile that the worker fills, and where its picture goes.
  std::unique_ptr<ProfileRecord> m_profileRecord;
  std::string m_profilePath;
  // False without rights or drives: nothing can be started.
  bool m_canMeasure = true;
  // The run's thread, joined when its last notice arrives. Last, so that a
  // dialog destroyed during a run (only where the process does not end
  // first) waits for it before anything the run uses goes.
  std::jthread m_worker;

 private:
  static const ui::MessageMapEntry kMessageEntries[];
};

// Whether the calling thread's user may open the drives: an administrator on
// Windows, root or a member of the drives' group on Linux, anyone for a
// simulated drive. False when it cannot be found out.
bool IsUserAdmin();

}  // namespace qv
