// The window-system vocabulary that the dialogs are written in: message,
// notification, key, command and style numbers with the names and values of
// the Win32 headers, so that dialog code reads like the Win32 code it stands
// for and the Win32 backend passes every number on unchanged. Portable code
// includes this header and never <windows.h>.
#pragma once

#include <cstdint>

// The names below are macros once <windows.h> is in: a Win32 source file
// includes the framework's headers first.
#if defined(_WINDOWS_) || defined(_WINUSER_)
#error "include the framework's headers before <windows.h>"
#endif

namespace qv::ui {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// Opaque handles; 0 is none.
using WindowHandle = std::uintptr_t;
using IconHandle = std::uintptr_t;
using DeviceContextHandle = std::uintptr_t;

// Window messages.
inline constexpr std::uint32_t WM_PAINT = 0x000F;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_ICONERASEBKGND = 0x0027;
inline constexpr std::uint32_t WM_QUERYDRAGICON = 0x0037;
inline constexpr std::uint32_t WM_SETICON = 0x0080;
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_INITDIALOG = 0x0110;
inline constexpr std::uint32_t WM_COMMAND = 0x0111;
inline constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_USER = 0x0400;

// Edit control messages.
inline constexpr std::uint32_t EM_SETSEL = 0x00B1;
inline constexpr std::uint32_t EM_LINESCROLL = 0x00B6;
inline constexpr std::uint32_t EM_SCROLLCARET = 0x00B7;
inline constexpr std::uint32_t EM_GETLINECOUNT = 0x00BA;

// Combo box messages.
inline constexpr std::uint32_t CB_GETCURSEL = 0x0147;
inline constexpr std::uint32_t CB_SETCURSEL = 0x014E;
inline constexpr std::uint32_t CB_GETDROPPEDSTATE = 0x0157;
inline constexpr LRESULT CB_ERR = -1;

// Notifications carried in the high word of WM_COMMAND's wParam.
inline constexpr std::uint32_t BN_CLICKED = 0;

// Keys.
inline constexpr WPARAM VK_RETURN = 0x0D;
inline constexpr WPARAM VK_ESCAPE = 0x1B;

// WM_SYSCOMMAND's wParam: the system keeps its four low bits for itself, so
// a command of our own is a multiple of 16 below 0xF000 and is compared
// with these bits masked off.
inline constexpr WPARAM kSystemCommandMask = 0xFFF0;

// Dialog results, command numbers and message box answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDC_STATIC = -1;
inline constexpr int ID_HELP = 0xE146;  // 57670

// Message box types.
inline constexpr std::uint32_t MB_OK = 0x00000000;
inline constexpr std::uint32_t MB_YESNO = 0x00000004;
inline constexpr std::uint32_t MB_ICONERROR = 0x00000010;
inline constexpr std::uint32_t MB_ICONINFORMATION = 0x00000040;

// WM_SETICON sizes and system metrics.
inline constexpr WPARAM ICON_SMALL = 0;
inline constexpr WPARAM ICON_BIG = 1;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;

// Window, dialog and control styles used by the dialog layouts.
inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
inline constexpr std::uint32_t WS_VSCROLL = 0x00200000;
inline constexpr std::uint32_t WS_HSCROLL = 0x00100000;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000;
inline constexpr std::uint32_t WS_GROUP = 0x00020000;
inline constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
inline constexpr std::uint32_t WS_EX_APPWINDOW = 0x00040000;
inline constexpr std::uint32_t DS_MODALFRAME = 0x00000080;
inline constexpr std::uint32_t DS_SETFONT = 0x00000040;
inline constexpr std::uint32_t DS_FIXEDSYS = 0x00000008;
inline constexpr std::uint32_t ES_MULTILINE = 0x00000004;
inline constexpr std::uint32_t ES_AUTOHSCROLL = 0x00000080;
inline constexpr std::uint32_t ES_NOHIDESEL = 0x00000100;
inline constexpr std::uint32_t CBS_DROPDOWNLIST = 0x00000003;
inline constexpr std::uint32_t BS_PUSHBUTTON = 0x00000000;
inline constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x00000001;
inline constexpr std::uint32_t SS_LEFT = 0x00000000;
inline constexpr std::uint32_t SS_CENTER = 0x00000001;
inline constexpr std::uint32_t SS_CENTERIMAGE = 0x00000200;

// Predefined control classes, by their atoms in a dialog template.
enum class ControlClass : std::uint16_t {
  kButton = 0x0080,
  kEdit = 0x0081,
  kStatic = 0x0082,
  kComboBox = 0x0085,
};

constexpr std::uint16_t LoWord(std::uintptr_t value) {
  return static_cast<std::uint16_t>(value & 0xFFFF);
}
constexpr std::uint16_t HiWord(std::uintptr_t value) {
  return static_cast<std::uint16_t>((value >> 16) & 0xFFFF);
}
constexpr WPARAM MakeWParam(std::uint32_t low, std::uint32_t high) {
  return static_cast<WPARAM>((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}

}  // namespace qv::ui
