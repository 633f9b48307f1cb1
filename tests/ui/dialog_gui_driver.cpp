// Drives the dialog program from outside under Wine for the GUI check:
// finds top-level windows by caption, clicks buttons, reads control texts.
// Messages are posted, so a handler that opens a message box never blocks
// the driver. Texts are printed in UTF-8.
//
//   dialog_gui_driver wait CAPTION SECONDS   the window appears
//   dialog_gui_driver gone CAPTION SECONDS   the window disappears
//   dialog_gui_driver click CAPTION ID       posts BM_CLICK to control ID
//   dialog_gui_driver text CAPTION ID        prints control ID's text
//   dialog_gui_driver enabled CAPTION ID     exit status 0 when enabled
//   dialog_gui_driver syscommand CAPTION ID  posts WM_SYSCOMMAND ID to the window
//   dialog_gui_driver settext CAPTION ID TEXT  sets control ID's text
//   dialog_gui_driver codepage               prints the ANSI code page
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

HWND FindCaption(const wchar_t* caption) {
  return FindWindowW(nullptr, caption);
}

bool WaitFor(const wchar_t* caption, bool present, int seconds) {
  for (int tries = 0; tries < seconds * 10; ++tries) {
    if ((FindCaption(caption) != nullptr) == present) return true;
    Sleep(100);
  }
  return false;
}

HWND Control(const wchar_t* caption, int id) {
  HWND window = FindCaption(caption);
  return window == nullptr ? nullptr : GetDlgItem(window, id);
}

void PrintUtf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(),
                                       static_cast<int>(text.size()), nullptr,
                                       0, nullptr, nullptr);
  std::string out(size > 0 ? size : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                      out.data(), size, nullptr, nullptr);
  std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv != nullptr && argc == 2 && std::wstring(argv[1]) == L"codepage") {
    std::printf("%u\n", GetACP());
    return 0;
  }
  const bool setText = argc == 5 && std::wstring(argv[1]) == L"settext";
  if (argv == nullptr || (argc != 4 && !setText)) {
    std::fputs("usage: dialog_gui_driver "
               "wait|gone|click|text|enabled|syscommand CAPTION ARG\n"
               "       dialog_gui_driver settext CAPTION ID TEXT\n"
               "       dialog_gui_driver codepage\n",
               stderr);
    return 2;
  }
  const std::wstring command = argv[1];
  const wchar_t* caption = argv[2];
  const int number = std::wcstol(argv[3], nullptr, 10);
  if (command == L"wait") return WaitFor(caption, true, number) ? 0 : 1;
  if (command == L"gone") return WaitFor(caption, false, number) ? 0 : 1;
  if (command == L"syscommand") {
    HWND window = FindCaption(caption);
    return window != nullptr &&
                   PostMessageW(window, WM_SYSCOMMAND, number, 0)
               ? 0
               : 1;
  }
  HWND control = Control(caption, number);
  if (control == nullptr) {
    std::fputs("no such window or control\n", stderr);
    return 1;
  }
  if (command == L"click") {
    return PostMessageW(control, BM_CLICK, 0, 0) ? 0 : 1;
  }
  if (command == L"enabled") return IsWindowEnabled(control) ? 0 : 1;
  if (setText) {
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(control, WM_SETTEXT, 0,
                               reinterpret_cast<LPARAM>(argv[4]),
                               SMTO_ABORTIFHUNG, 5000, &ignored)
               ? 0
               : 1;
  }
  if (command == L"text") {
    DWORD_PTR length = 0;
    SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG,
                        5000, &length);
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(control, WM_GETTEXT, text.size(),
                        reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 5000, &copied);
    text.resize(copied);
    PrintUtf8(text);
    return 0;
  }
  std::fputs("unknown command\n", stderr);
  return 2;
}
