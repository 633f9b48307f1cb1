/*
 * Holds both dialogs as constant tables: shared style sets, then the controls of each dialog, then
 * the dialog records that refer to them. The accessors hand out references into this static data,
 * so callers may keep them for the whole run. Compile-time checks pin some combined styles to
 * exact values.
 */
#include "ui/main_dialog/dialog_layouts.h"

#include "ui/main_dialog/resource_ids.h"

namespace qv {

namespace {

using namespace ui;

constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr std::uint32_t kDropDownList =
    kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr std::uint32_t kPushButton = kChild | BS_PUSHBUTTON | WS_TABSTOP;

// The four numbers after the text are x, y, width and height. Right edges line up: 7 + 398 for the
// list and 355 + 50 for the close button both give 405, 7 short of the dialog's 412. A drop-down's
// height includes its opened list, so 195 does not cover the log at y 42. The checks below use row
// positions, so moving a row means adapting them.
constexpr ControlLayout kMainControls[] = {
    {IDC_DRIVE_LIST, ControlClass::kComboBox, "", 7, 24, 398, 195,
     kDropDownList, 0},
    {IDC_START, ControlClass::kButton, "開始", 7, 7, 50, 14, kPushButton, 0},
    {IDC_LOG, ControlClass::kEdit, "", 7, 42, 398, 222,
     kChild | ES_MULTILINE | ES_NOHIDESEL | WS_BORDER | WS_VSCROLL |
         WS_HSCROLL | WS_GROUP | WS_TABSTOP,
     0},
    {IDC_VIEW_CHOICE, ControlClass::kComboBox, "", 143, 7, 48, 35,
     kDropDownList, 0},
    {IDC_COPY, ControlClass::kButton, "クリップボードにコピー", 193, 7, 100,
     14, kPushButton, 0},
    {IDC_CLOSE, ControlClass::kButton, "閉じる", 355, 7, 50, 14, kPushButton,
     0},
    {IDC_STATIC, ControlClass::kStatic, "表示を", 115, 8, 25, 8,
     kChild | SS_LEFT | WS_GROUP, 0},
};

// The order gives the indexes: "すべて" becomes 1, the value main_dlg.cpp compares with as
// kViewEverything.
constexpr DialogInitItem kMainInitItems[] = {
    {IDC_VIEW_CHOICE, kDialogInitAddString, "結果のみ"},
    {IDC_VIEW_CHOICE, kDialogInitAddString, "すべて"},
};

// The title ends in a space because CMainDlg::OnInitDialog appends the version to it.
constexpr DialogLayout kMainDialog = {
    IDD_MAIN_DLG,
    kLanguageJapanese,
    "Quenvarix version ",
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
        DS_MODALFRAME | DS_SETFONT,
    WS_EX_APPWINDOW,
    0, 0, 412, 271,
    "Terminal", 10, 400, false, 128,
    kMainControls,
    kMainInitItems,
};

constexpr ControlLayout kExceptionControls[] = {
    {IDC_COPY_REPORT, ControlClass::kButton, "クリップボードにコピー", 7, 7,
     108, 14, kPushButton, 0},
    {IDC_REPORT_TEXT, ControlClass::kEdit, "", 7, 43, 284, 128,
     kChild | ES_MULTILINE | ES_AUTOHSCROLL | WS_BORDER | WS_VSCROLL |
         WS_TABSTOP,
     0},
    {IDOK, ControlClass::kButton, "閉じる", 241, 7, 50, 14,
     kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {IDC_STATIC, ControlClass::kStatic,
     "このテキストをコピーして作者に報告してください。", 7, 28, 284, 8,
     kChild | SS_CENTER | SS_CENTERIMAGE | WS_GROUP, 0},
};

constexpr DialogLayout kExceptionDialog = {
    IDD_EXCEPTION_DLG,
    kLanguageJapanese,
    "Quenvarix 例外発生",
    DS_SETFONT | DS_MODALFRAME | DS_FIXEDSYS | WS_POPUP | WS_CAPTION |
        WS_SYSMENU,
    0,
    0, 0, 298, 178,
    "MS Shell Dlg", 8, 400, false, 128,
    kExceptionControls,
    {},
};

// Kept in ascending resource number, as the header promises to callers of ProgramDialogLayouts.
constexpr const DialogLayout* kLayouts[] = {&kMainDialog, &kExceptionDialog};

// Popup and visible give 0x90000000, caption, system menu and minimize box add 0x00CA0000, and the
// modal frame and font flags add 0xC0.
static_assert(kMainDialog.style == 0x90CA00C0);
static_assert(kMainControls[0].style == 0x50210003);
static_assert(kMainControls[1].style == 0x50010000);
static_assert(kMainControls[2].style == 0x50B30104);
static_assert(kMainControls[6].style == 0x50020000);

}  // namespace

const DialogLayout& MainDialogLayout() { return kMainDialog; }

const DialogLayout& ExceptionDialogLayout() { return kExceptionDialog; }

std::span<const DialogLayout* const> ProgramDialogLayouts() { return kLayouts; }

}  // namespace qv
