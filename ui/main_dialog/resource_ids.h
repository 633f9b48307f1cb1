// Resource numbers of the program: its dialogs, their controls and its icon.
#pragma once

namespace qv {

inline constexpr int IDD_MAIN_DLG = 102;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDD_EXCEPTION_DLG = 130;

// Main dialog.
inline constexpr int IDC_START = 1000;
inline constexpr int IDC_DRIVE_LIST = 1001;
inline constexpr int IDC_LOG = 1002;
inline constexpr int IDC_COPY = 1005;
inline constexpr int IDC_VIEW_CHOICE = 1007;
inline constexpr int IDC_CLOSE = 1008;

// The main dialog's system menu: save the last run's picture and open it.
inline constexpr int IDM_SAVE_PICTURE = 0x0110;
// ... and profile the surface of the chosen drive, then save and open its
// picture.
inline constexpr int IDM_SURFACE_PICTURE = 0x0120;

// Exception dialog.
inline constexpr int IDC_REPORT_TEXT = 1003;
inline constexpr int IDC_COPY_REPORT = 1004;

// Japanese, as a LANGID.
inline constexpr unsigned short kLanguageJapanese = 0x0411;

}  // namespace qv
