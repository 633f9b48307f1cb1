/*
 * Drives the main window: it starts a speed run or a surface profile on a worker thread and shows
 * the text as it comes in. Text travels through m_context, and notices bring the window's thread
 * to OnLogUpdate, which appends it to the log. The kLogRunEnded notice joins the worker, after
 * which the record is complete and the controls come back. One worker exists at a time, and a
 * joinable m_worker marks work in progress. Whichever of m_runRecord and m_profileRecord is set
 * tells which kind of work has ended.
 */
#include "ui/main_dialog/main_dlg.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "drive/physical_drive.h"
#include "platform/version.h"
#include "ui/framework/clipboard.h"
#include "ui/main_dialog/help_text.h"
#include "ui/main_dialog/picture_file.h"
#include "ui/main_dialog/resource_ids.h"

namespace qv {

using namespace ui;

namespace {

constexpr const char* kCaption = "Quenvarix";
constexpr const char* kNeedAdministrator =
    "Quenvarix ・・・ 管理者権限が必要です。";
constexpr const char* kQuitQuestion = "終了しますか？";
constexpr const char* kNoDrive = "測定できるドライブがありません：";
constexpr const char* kDriveRefused =
    "ドライブを開くことをシステムが拒みました（コンテナの中では、ドライブを"
    "コンテナに渡す必要があります）。";
constexpr const char* kDriveNeedsRights = "ドライブを開く権限がありません。";
constexpr const char* kDriveNotFound = "ドライブが見つかりません。";
constexpr const char* kDriveNotOpened = "ドライブを開けません（エラーコード %u）。";
constexpr int kViewEverything = 1;  // "すべて"; 0 is "結果のみ"
constexpr const char* kSavePictureItem = "結果の図を保存して開く(&P)...";
constexpr const char* kSavePictureTitle = "結果の図を保存";
constexpr const char* kPictureType = "SVG 画像";
constexpr const char* kPictureNotWritten = "結果の図を保存できませんでした。";
constexpr const char* kPictureNotOpened =
    "結果の図を保存しましたが、開くプログラムが見つかりませんでした。";
constexpr const char* kSurfaceItem = "表面の図を作って保存して開く(&S)...";
constexpr const char* kSurfaceTitle = "表面の図を保存";
constexpr const char* kSurfaceName = "quenvarix-surface.svg";
constexpr const char* kSurfaceNotWritten = "表面の図を保存できませんでした。";
constexpr const char* kSurfaceNotOpened =
    "表面の図を保存しましたが、開くプログラムが見つかりませんでした。";
// The log gets a progress line at most this often, in drive time.
constexpr double kProgressEverySeconds = 1;

std::string FormatText(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

std::string FormatText(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // The measuring call uses up its argument list, so the writing call needs a copy taken
  // beforehand.
  va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  // A failed measurement gives a negative length and so an empty text. Otherwise the string has
  // exactly the measured size: "%2d : %s" with 1 and "Disk" needs 9 characters, and the next call
  // gets 10 to fit the terminator.
  std::string text(length > 0 ? length : 0, '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

// Why the first drive does not open, for a list that ends before it.
std::string NoDriveReason() {
  // Opens drive 0 just to learn the error. If it opens after all, there is no reason to give and
  // the result is empty.
  const DeviceHandle device = OpenDriveForReading(0);
  if (device != kInvalidDevice) {
    CloseDrive(device);
    return {};
  }
  // Read before anything else goes to the system, since the rights check below could replace the
  // code.
  const std::uint32_t error = Os().LastError();
  if (error == kErrorAccessDenied) {
    // A user who has the rights and is still refused gets the text about the system's refusal, not
    // the one about missing rights.
    return IsUserAdmin() ? kDriveRefused : kDriveNeedsRights;
  }
  if (error == kErrorFileNotFound) return kDriveNotFound;
  return FormatText(kDriveNotOpened, static_cast<unsigned>(error));
}

}  // namespace

bool IsUserAdmin() { return Os().UserMayOpenDrives(); }

const MessageMapEntry CMainDlg::kMessageEntries[] = {
    OnMessage<&CMainDlg::OnPaint>(WM_PAINT),
    OnMessage<&CMainDlg::OnQueryDragIcon>(WM_QUERYDRAGICON),
    OnCommand<&CMainDlg::OnBnClickedStart>(BN_CLICKED, IDC_START),
    OnMessage<&CMainDlg::OnLogUpdate>(WM_LOG_UPDATE),
    OnCommand<&CMainDlg::OnBnClickedCopy>(BN_CLICKED, IDC_COPY),
    OnCommand<&CMainDlg::OnBnClickedClose>(BN_CLICKED, IDC_CLOSE),
    OnMessage<&CMainDlg::OnSysCommand>(WM_SYSCOMMAND),
};
const MessageMap CMainDlg::kMessageMap{&CDialog::kMessageMap,
                                       kMessageEntries};

CMainDlg::CMainDlg(CWnd* pParent)
    : CDialog(IDD_MAIN_DLG, pParent),
      m_hIcon(LoadIcon(IDR_MAINFRAME)),
      m_bShowHelp(false),
      m_bHelpInLog(false) {}

CMainDlg::~CMainDlg() = default;

const MessageMap* CMainDlg::GetMessageMap() const { return &kMessageMap; }

// Ties the members to their controls. OnInitDialog uses them right after its base call, so the tie
// must exist by then.
void CMainDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LOG, m_editLog);
  DDX_Control(pDX, IDC_DRIVE_LIST, m_comboDrive);
  DDX_Control(pDX, IDC_START, m_btnStart);
  DDX_Control(pDX, IDC_CLOSE, m_btnClose);
  DDX_Control(pDX, IDC_VIEW_CHOICE, m_comboView);
}

bool CMainDlg::OnInitDialog() {
  if (!CDialog::OnInitDialog()) return false;

  SendMessage(WM_SETICON, ICON_BIG, static_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, static_cast<LPARAM>(m_hIcon));

  // The window still opens without rights. Once the box is answered, Start is off and m_canMeasure
  // keeps the surface profile off too.
  if (!IsUserAdmin()) {
    if (MessageBox(kNeedAdministrator, kCaption, MB_OK | MB_ICONERROR) ==
        IDOK) {
      m_btnStart.EnableWindow(false);
      m_canMeasure = false;
    }
  }

  m_context.EnumerateDrives();
  for (int i = 0; i < m_context.m_driveCount; ++i) {
    // The list position must equal the drive index, because GetCurSel is later used as the drive
    // number. Only the label counts from one: drive 0 shows as " 1 : name".
    m_comboDrive.InsertString(
        i, FormatText("%2d : %s", i + 1, m_context.m_driveNames[i].c_str()));
  }
  m_comboDrive.SetCurSel(0);
  m_comboView.SetCurSel(0);
  // With no drive there is nothing to start; the log says why.
  if (m_context.m_driveCount == 0) {
    m_noDriveReason = std::string(kNoDrive) + NoDriveReason() + "\r\n\r\n";
    m_btnStart.EnableWindow(false);
    m_comboDrive.EnableWindow(false);
    m_canMeasure = false;
  }

  // Posted, not sent, so it is handled after this method has returned; by then m_bShowHelp, set on
  // the next line, is true.
  PostMessage(WM_LOG_UPDATE, 0, kLogShowHelp);
  m_bShowHelp = true;

  SetWindowText(GetWindowText() + GetVersionString());

  m_bHelpInLog = true;
  // Beside the dialog's eight controls: the picture of the last run, which
  // exists only once a run has finished.
  Ws().AddSystemMenuItem(m_hWnd, IDM_SAVE_PICTURE, kSavePictureItem);
  // Stays off until OnLogUpdate has stored a first finished run.
  Ws().EnableSystemMenuItem(m_hWnd, IDM_SAVE_PICTURE, false);
  Ws().AddSystemMenuItem(m_hWnd, IDM_SURFACE_PICTURE, kSurfaceItem);
  Ws().EnableSystemMenuItem(m_hWnd, IDM_SURFACE_PICTURE, m_canMeasure);
  return true;
}

void CMainDlg::OnPaint() {
  if (!IsIconic()) {
    CDialog::OnPaint();
    return;
  }
  // Minimized, the window paints its own icon, and everything from here on needs the paint session
  // that this object holds open.
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, static_cast<WPARAM>(dc.GetSafeHdc()), 0);
  const int cxIcon = GetSystemMetrics(SM_CXICON);
  const int cyIcon = GetSystemMetrics(SM_CYICON);
  Rect rect;
  GetClientRect(&rect);
  // Centres the icon, with the 1 rounding an odd remainder up: width 37 and icon 32 give (37 - 32
  // + 1) / 2 = 3.
  const int x = (rect.Width() - cxIcon + 1) / 2;
  const int y = (rect.Height() - cyIcon + 1) / 2;
  dc.DrawIcon(x, y, m_hIcon);
}

IconHandle CMainDlg::OnQueryDragIcon() { return m_hIcon; }

// Turning everything on without asking m_canMeasure is fine at the end of a run, since work starts
// only where measuring is possible. Start gets its focus back through CWnd::EnableWindow if the
// focus has not moved meanwhile.
void CMainDlg::EnableRunControls(bool enable) {
  m_btnStart.EnableWindow(enable);
  m_comboDrive.EnableWindow(enable);
  Ws().EnableSystemMenuItem(m_hWnd, IDM_SURFACE_PICTURE, enable);
}

void CMainDlg::PrepareForWork() {
  // A help notice may still be queued; with the flag down, OnLogUpdate will not put the help over
  // the run's output.
  m_bShowHelp = false;
  EnableRunControls(false);
  // Only the help is wiped. Later runs find the flag down and add to the log of the earlier ones.
  if (m_bHelpInLog) {
    m_editLog.SetWindowText("");
    m_bHelpInLog = false;
  }
}

void CMainDlg::OnBnClickedStart() {
  PrepareForWork();
  // Made before the worker starts, which gets a bare pointer to it. The dialog stays the owner and
  // must leave it in place until the worker is joined.
  m_runRecord = std::make_unique<RunRecord>();
  m_worker = m_context.StartEstimation(m_comboDrive.GetCurSel(),
                                       GetNoticeTarget(), m_runRecord.get());
}

LRESULT CMainDlg::OnLogUpdate(WPARAM, LPARAM lParam) {
  std::string text;
  // Done for every kind of notice, so text that is still waiting when the run ends reaches the log
  // before the end is handled.
  m_context.TakePendingText(text);

  const int length = m_editLog.GetWindowTextLength();
  // An empty selection at the end makes ReplaceSel append. It also drops a selection the user has
  // made in the log.
  m_editLog.SetSel(length, length);
  m_editLog.SendMessage(EM_SCROLLCARET);
  m_editLog.ReplaceSel(text, false);
  m_editLog.LineScroll(m_editLog.GetLineCount(), 0);

  if (lParam == kLogRunEnded) {
    // The worker posts this as its last act; only once it has returned is
    // the run over, and its record complete.
    if (m_worker.joinable()) m_worker.join();
    // Null after a surface profile, so the last speed run and its picture stay available.
    if (m_runRecord != nullptr) {
      m_lastRun = std::move(m_runRecord);
      Ws().EnableSystemMenuItem(m_hWnd, IDM_SAVE_PICTURE, true);
    }
    EnableRunControls(true);
    if (m_profileRecord != nullptr) FinishSurfaceProfile();
  } else if (lParam == kLogShowHelp && m_bShowHelp) {
    // Replaces the whole log, with the reason for an empty drive list, if there is one, above the
    // help.
    m_editLog.SetWindowText(
        m_noDriveReason + FormatText(kHelpTextFormat, GetVersionString(), kHelpBody));
  }
  return 0;
}

void CMainDlg::OnBnClickedCopy() {
  const int choice = m_comboView.GetCurSel();
  std::string text;
  {
    // The worker may be adding to these texts. They are copied under the lock, and the clipboard
    // is used after its release so that the worker does not wait for it.
    std::lock_guard<std::mutex> lock(m_context.m_lock);
    text = choice == kViewEverything ? m_context.m_allText
                                     : m_context.m_resultText;
  }
  CopyTextToClipboard(*this, text);
}

bool CMainDlg::ConfirmQuit() {
  return MessageBox(kQuitQuestion, kCaption, MB_YESNO | MB_ICONINFORMATION) ==
         IDYES;
}

// Also possible during a run: CMainApp::InitInstance then ends the process instead of waiting for
// the worker.
void CMainDlg::OnBnClickedClose() {
  if (ConfirmQuit()) OnOK();
}

LRESULT CMainDlg::OnSysCommand(WPARAM wParam, LPARAM) {
  // Windows uses the low four bits of this value itself, so they are masked off before comparing.
  // An item's id must pass the mask unchanged to be recognised.
  if ((wParam & kSystemCommandMask) == IDM_SAVE_PICTURE) {
    SaveLastRunPicture();
  } else if ((wParam & kSystemCommandMask) == IDM_SURFACE_PICTURE) {
    StartSurfaceProfile();
  } else {
    Default();  // moving, closing and the rest stay the system's
  }
  return 0;
}

void CMainDlg::SaveLastRunPicture() {
  // A run in progress fills m_runRecord, not this record, so the previous picture can be saved
  // meanwhile.
  if (m_lastRun == nullptr) return;
  const std::string path =
      Ws().AskSaveFileName(m_hWnd, kSavePictureTitle,
                           SuggestedPictureName(*m_lastRun), kPictureType, "svg");
  if (path.empty()) return;
  if (!WritePictureFile(path, *m_lastRun, GetVersionString())) {
    MessageBox(kPictureNotWritten, kCaption, MB_OK | MB_ICONERROR);
    return;
  }
  if (!Ws().OpenWithDesktop(path)) {
    MessageBox(kPictureNotOpened, kCaption, MB_OK | MB_ICONINFORMATION);
  }
}

void CMainDlg::StartSurfaceProfile() {
  // Assigning to m_worker while it is joinable would first wait for the old thread and freeze the
  // window.
  if (IsRunInProgress() || !m_canMeasure) return;
  const std::string path = Ws().AskSaveFileName(m_hWnd, kSurfaceTitle, kSurfaceName,
                                                kPictureType, "svg");
  if (path.empty()) return;
  // Kept in a member because the file is written only after the worker has ended, in
  // FinishSurfaceProfile.
  m_profilePath = path;
  PrepareForWork();
  m_profileRecord = std::make_unique<ProfileRecord>();
  // RunSurfaceProfile receives only the context, so the drive and the notice target go in here,
  // before the thread exists.
  m_context.m_selectedDrive = m_comboDrive.GetCurSel();
  m_context.m_notifyWindow = GetNoticeTarget();
  ProfileOptions options;
  // Starting at -1 lets a first report at 0 s through, as 0 is not below -1 + 1. After it, 0.4 s
  // is dropped and 1.2 s shown. A share of 1 passes regardless of the time.
  options.progress = [this, shownAt = -kProgressEverySeconds](
                         const ProfileProgress& p) mutable {
    if (p.share < 1 && p.elapsedSeconds < shownAt + kProgressEverySeconds) return;
    shownAt = p.elapsedSeconds;
    AppendLogNotify(m_context, "%s\r\n", ProfileProgressText(p).c_str());
  };
  // The options are copied, since the local ones are gone once this method returns while the
  // worker still calls progress.
  m_worker = std::jthread([this, options] {
    RunSurfaceProfile(m_context, options, m_profileRecord.get());
  });
}

void CMainDlg::FinishSurfaceProfile() {
  // Moving the record out empties the member, so the end of a later speed run is not taken for a
  // profile. The record is freed on each way out.
  const std::unique_ptr<ProfileRecord> record = std::move(m_profileRecord);
  if (!WriteSurfacePictureFile(m_profilePath, *record, GetVersionString())) {
    MessageBox(kSurfaceNotWritten, kCaption, MB_OK | MB_ICONERROR);
    return;
  }
  if (!Ws().OpenWithDesktop(m_profilePath)) {
    MessageBox(kSurfaceNotOpened, kCaption, MB_OK | MB_ICONINFORMATION);
  }
}

// Returning true swallows the key. Enter therefore never reaches the dialog, and Escape gets
// through to the base class only after a Yes.
bool CMainDlg::PreTranslateMessage(Message* pMsg) {
  if (pMsg->message == WM_KEYDOWN) {
    if (pMsg->wParam == VK_RETURN) return true;
    if (pMsg->wParam == VK_ESCAPE && !ConfirmQuit()) return true;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

}  // namespace qv
