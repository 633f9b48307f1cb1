// Win32 underneath the framework. Texts arrive in UTF-8 and cross into the
// system as UTF-16; the dialog templates, their initialisation data and the
// icon come from the executable's own resources.
#include "ui/framework/win32/win32_window_system.h"

#include "ui/framework/dialog_init_data.h"
#include "ui/framework/text_encoding.h"

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <cstring>
#include <vector>

#include "platform/windows/window_notice_target.h"

namespace qv::ui {

namespace {

// wchar_t is 16 bits wide on Windows, so the units are copied one for one and a surrogate pair
// stays two elements.
std::wstring Wide(std::string_view text) {
  const std::u16string units = Utf8ToUtf16(text);
  return std::wstring(units.begin(), units.end());
}

// Takes the length from the caller because Text and AskSaveFileName pass buffers that are longer
// than the text in them. The cast relies on wchar_t and char16_t having the same width here.
std::string Narrow(const wchar_t* text, std::size_t length) {
  return Utf16ToUtf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

HWND Hwnd(WindowHandle window) { return reinterpret_cast<HWND>(window); }

// Messages whose result a dialog procedure returns itself rather than
// through DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT message) {
  // For these messages the system reads the procedure's return value itself: a WM_CTLCOLOR message
  // expects a brush, and WM_INITDIALOG expects whether to set the default focus. Sending one
  // through DWLP_MSGRESULT would replace its answer with a plain TRUE.
  switch (message) {
    case WM_INITDIALOG:
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      return true;
    default:
      return false;
  }
}

// Links a dialog window to its DialogHost. CreateDialogWindow passes the host's address as the
// creation parameter, WM_INITDIALOG brings it here, and from then on it is read back from the
// window's own storage. The window does not own the host, which must therefore live as long as
// messages can arrive.
INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, ::WPARAM wParam,
                                 ::LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Stored before the lookup below, so that WM_INITDIALOG itself already reaches the host.
    SetWindowLongPtrW(window, DWLP_USER, lParam);
  }
  auto* host =
      reinterpret_cast<DialogHost*>(GetWindowLongPtrW(window, DWLP_USER));
  // Messages before WM_INITDIALOG (WM_SETFONT) find no host yet.
  if (host == nullptr) return FALSE;
  LRESULT result = 0;
  if (!host->HandleDialogMessage(reinterpret_cast<WindowHandle>(window),
                                 message, wParam, lParam, &result)) {
    return FALSE;
  }
  if (ReturnsResultDirectly(message)) return static_cast<INT_PTR>(result);
  // Set after the host has returned, because messages handled in between, for instance those sent
  // by the host itself, may write the same slot. TRUE then tells the system to take the result
  // from there.
  SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
  return TRUE;
}

// One movable global block holding `size` bytes from `bytes`; null on
// failure, with nothing left allocated.
HGLOBAL CopyToGlobalMemory(const void* bytes, std::size_t size) {
  // SetClipboardData requires memory allocated as movable, which is why the block has to be locked
  // to obtain an address for the copy.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (memory == nullptr) return nullptr;
  void* locked = GlobalLock(memory);
  if (locked == nullptr) {
    GlobalFree(memory);
    return nullptr;
  }
  std::memcpy(locked, bytes, size);
  GlobalUnlock(memory);
  return memory;
}

class Win32Backend final : public WindowSystem {
 public:
  WindowHandle CreateDialogWindow(int templateId, WindowHandle parent,
                                  DialogHost& host) override {
    // The system calls DialogProcedure with WM_INITDIALOG before this call returns, so the host
    // has to be ready for messages by now, and hears of the window before the caller has its
    // handle.
    return reinterpret_cast<WindowHandle>(CreateDialogParamW(
        GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), Hwnd(parent),
        &DialogProcedure, reinterpret_cast<::LPARAM>(&host)));
  }

  std::vector<std::uint8_t> DialogInitData(int templateId) override {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(templateId),
                                MAKEINTRESOURCEW(kDialogInitResourceType));
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const auto* bytes =
        static_cast<const std::uint8_t*>(LockResource(loaded));
    // Also covers a failed LoadResource, since locking a null handle gives null.
    if (bytes == nullptr) return {};
    // Copies the bytes out, so the caller owns its data. Nothing needs releasing, because the
    // resource belongs to the loaded module.
    return {bytes, bytes + SizeofResource(module, found)};
  }

  void DestroyWindow(WindowHandle window) override {
    ::DestroyWindow(Hwnd(window));
  }

  WindowHandle DialogItem(WindowHandle dialog, int id) override {
    return reinterpret_cast<WindowHandle>(GetDlgItem(Hwnd(dialog), id));
  }

  void Show(WindowHandle window, bool show) override {
    // SW_SHOWNORMAL also activates the window and restores it if it is minimized.
    ShowWindow(Hwnd(window), show ? SW_SHOWNORMAL : SW_HIDE);
  }

  bool IsVisible(WindowHandle window) override {
    return IsWindowVisible(Hwnd(window)) != 0;
  }

  bool IsMinimized(WindowHandle window) override {
    return IsIconic(Hwnd(window)) != 0;
  }

  void Enable(WindowHandle window, bool enable) override {
    EnableWindow(Hwnd(window), enable ? TRUE : FALSE);
  }

  std::string Text(WindowHandle window) override {
    // One more than the length, for the terminating zero that GetWindowTextW writes; this also
    // keeps the buffer from being empty.
    std::wstring text(static_cast<std::size_t>(TextLength(window)) + 1, L'\0');
    const int length =
        GetWindowTextW(Hwnd(window), text.data(), static_cast<int>(text.size()));
    // The count returned excludes the zero and may be smaller than the length asked for above, so
    // it decides how much is converted. An empty text or a failure gives an empty string.
    return Narrow(text.data(), length > 0 ? length : 0);
  }

  void SetText(WindowHandle window, std::string_view text) override {
    SetWindowTextW(Hwnd(window), Wide(text).c_str());
  }

  int TextLength(WindowHandle window) override {
    return GetWindowTextLengthW(Hwnd(window));
  }

  WindowHandle FocusedWindow() override {
    return reinterpret_cast<WindowHandle>(GetFocus());
  }

  void SetFocus(WindowHandle window) override { ::SetFocus(Hwnd(window)); }

  Rect ClientRect(WindowHandle window) override {
    RECT rect{};
    GetClientRect(Hwnd(window), &rect);
    return {rect.left, rect.top, rect.right, rect.bottom};
  }

  LRESULT Send(WindowHandle window, std::uint32_t message, WPARAM wParam,
               LPARAM lParam) override {
    // Returns only after the window has handled the message, unlike Post, which queues it and
    // reports just whether it was queued.
    return SendMessageW(Hwnd(window), message, wParam, lParam);
  }

  bool Post(WindowHandle window, std::uint32_t message, WPARAM wParam,
            LPARAM lParam) override {
    return PostMessageW(Hwnd(window), message, wParam, lParam) != 0;
  }

  std::unique_ptr<NoticeTarget> NoticeTargetFor(WindowHandle window) override {
    return std::make_unique<WindowNoticeTarget>(Hwnd(window));
  }

  int InsertListText(WindowHandle comboBox, int index,
                     std::string_view text) override {
    // The temporary wide string lives until the end of the full expression, which suffices because
    // SendMessageW returns only after the combo box has handled the text. A posted message would
    // leave the pointer dangling.
    return static_cast<int>(SendMessageW(
        Hwnd(comboBox), CB_INSERTSTRING, static_cast<WPARAM>(index),
        reinterpret_cast<::LPARAM>(Wide(text).c_str())));
  }

  int AddListText(WindowHandle comboBox, std::string_view text) override {
    return static_cast<int>(SendMessageW(
        Hwnd(comboBox), CB_ADDSTRING, 0,
        reinterpret_cast<::LPARAM>(Wide(text).c_str())));
  }

  void ReplaceSelection(WindowHandle edit, std::string_view text,
                        bool canUndo) override {
    const std::wstring wide = Wide(text);
    // An edit control takes about 32,000 characters unless told otherwise;
    // the log of a few runs is longer than that, and must keep growing.
    const auto limit = static_cast<std::size_t>(
        SendMessageW(Hwnd(edit), EM_GETLIMITTEXT, 0, 0));
    // The selected text about to be replaced is not deducted, so the limit may be raised a little
    // early. With a limit of 30,000, 29,990 units present and 20 to add, 30,010 exceeds it.
    // Setting the limit to 0 selects the control's maximum.
    if (static_cast<std::size_t>(TextLength(edit)) + wide.size() > limit) {
      SendMessageW(Hwnd(edit), EM_SETLIMITTEXT, 0, 0);
    }
    // With nothing selected, this inserts the text at the caret.
    SendMessageW(Hwnd(edit), EM_REPLACESEL, canUndo ? TRUE : FALSE,
                 reinterpret_cast<::LPARAM>(wide.c_str()));
  }

  bool NextMessage(Message* message) override {
    MSG msg{};
    // GetMessageW returns 0 for WM_QUIT and -1 for an error; both end the loop, and *message is
    // then left untouched.
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) return false;
    *message = {reinterpret_cast<WindowHandle>(msg.hwnd),
                msg.message,
                msg.wParam,
                msg.lParam,
                static_cast<std::uint32_t>(msg.time),
                static_cast<std::int32_t>(msg.pt.x),
                static_cast<std::int32_t>(msg.pt.y)};
    return true;
  }

  bool DialogManagerHandles(WindowHandle dialog,
                            const Message& message) override {
    MSG msg = ToMsg(message);
    // IsDialogMessageW translates and dispatches a message it takes, so after true the same
    // message must not go to Dispatch as well.
    return IsDialogMessageW(Hwnd(dialog), &msg) != 0;
  }

  void Dispatch(const Message& message) override {
    MSG msg = ToMsg(message);
    // Must come before the dispatch: it queues the character messages that belong to a key press.
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }

  int ShowMessageBox(WindowHandle owner, std::string_view text,
                     std::string_view caption, std::uint32_t type) override {
    return MessageBoxW(Hwnd(owner), Wide(text).c_str(), Wide(caption).c_str(),
                       type);
  }

  IconHandle LoadIconResource(int id) override {
    return reinterpret_cast<IconHandle>(
        LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id)));
  }

  int SystemMetric(int index) override { return GetSystemMetrics(index); }

  PaintSession BeginPaint(WindowHandle window) override {
    // The system needs the same PAINTSTRUCT again at the end of painting, so it lives on the heap
    // and travels in the session's backendState. Each session must go to EndPaint exactly once,
    // which frees it.
    auto* paint = new PAINTSTRUCT{};
    HDC dc = ::BeginPaint(Hwnd(window), paint);
    return {reinterpret_cast<DeviceContextHandle>(dc),
            reinterpret_cast<std::uintptr_t>(paint)};
  }

  void EndPaint(WindowHandle window, const PaintSession& session) override {
    auto* paint = reinterpret_cast<PAINTSTRUCT*>(session.backendState);
    ::EndPaint(Hwnd(window), paint);
    delete paint;
  }

  void DrawIcon(DeviceContextHandle deviceContext, int x, int y,
                IconHandle icon) override {
    ::DrawIcon(reinterpret_cast<HDC>(deviceContext), x, y,
               reinterpret_cast<HICON>(icon));
  }

  bool AddSystemMenuItem(WindowHandle window, int commandId,
                         std::string_view text) override {
    // FALSE asks for the window's own copy of the menu, which may be changed; TRUE would reset it
    // to the standard menu and drop added items.
    HMENU menu = GetSystemMenu(Hwnd(window), FALSE);
    if (menu == nullptr) return false;
    const std::wstring item = Wide(text);
    // The command is appended only if the separator was; false can therefore also mean that an
    // append failed.
    return AppendMenuW(menu, MF_SEPARATOR, 0, nullptr) &&
           AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(commandId),
                       item.c_str());
  }

  void EnableSystemMenuItem(WindowHandle window, int commandId,
                            bool enable) override {
    HMENU menu = GetSystemMenu(Hwnd(window), FALSE);
    if (menu == nullptr) return;
    EnableMenuItem(menu, static_cast<UINT>(commandId),
                   MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
  }

  // Runs the system's modal save dialog. The structure only points at the texts, so the strings
  // and the path buffer are locals that outlive the call.
  std::string AskSaveFileName(WindowHandle owner, std::string_view title,
                              std::string_view suggestedName,
                              std::string_view typeName,
                              std::string_view extension) override {
    const std::wstring caption = Wide(title);
    // The filter is pairs of texts, each ending in a zero, and one more zero.
    const std::wstring pattern = L"*." + Wide(extension);
    // For "SVG 画像" and "svg" the filter is "SVG 画像 (*.svg)", a zero, "*.svg", a zero; the
    // terminator behind c_str() supplies the last one.
    std::wstring filter = Wide(typeName) + L" (" + pattern + L")";
    filter.push_back(L'\0');
    filter += pattern;
    filter.push_back(L'\0');
    const std::wstring defaultExtension = Wide(extension);
    // Far more than the traditional 260 characters, so that long paths fit. The buffer carries the
    // suggestion in and the chosen path out.
    std::vector<wchar_t> path(32768, L'\0');
    const std::wstring suggested = Wide(suggestedName);
    // string::copy writes no terminator; stopping one short of the end keeps the last zero of the
    // buffer, even when a long suggestion is cut.
    suggested.copy(path.data(), path.size() - 1);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Hwnd(owner);
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrDefExt = defaultExtension.c_str();
    dialog.lpstrTitle = caption.c_str();
    // OFN_NOCHANGEDIR keeps browsing in the dialog from changing the process's current directory,
    // on which relative paths depend.
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR |
                   OFN_HIDEREADONLY;
    // Zero means cancelled or failed; the caller sees an empty path for both.
    if (!GetSaveFileNameW(&dialog)) return "";
    return Narrow(path.data(), std::wcslen(path.data()));
  }

  bool OpenWithDesktop(std::string_view path) override {
    const std::wstring file = Wide(path);
    // Above 32 is success; the viewer runs on by itself.
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(
        nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
  }

  bool PutTextOnClipboard(WindowHandle owner, std::string_view text) override {
    // Code page 932 for CF_TEXT, as the program has always offered it, and
    // UTF-16 beside it so that the text pastes right on every locale.
    const std::string narrow = Utf8ToCp932(text);
    const std::u16string wide = Utf8ToUtf16(text);
    // Both sizes include the terminating zero that these formats require: for "A" that is 2 bytes
    // here and 2 units, or 4 bytes, below.
    HGLOBAL narrowMemory = CopyToGlobalMemory(narrow.c_str(), narrow.size() + 1);
    HGLOBAL wideMemory =
        CopyToGlobalMemory(wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    bool given = false;
    bool narrowTaken = false;
    bool wideTaken = false;
    // Both blocks exist before the clipboard is opened and emptied, so running out of memory
    // leaves the old contents in place.
    if (narrowMemory != nullptr && wideMemory != nullptr &&
        OpenClipboard(Hwnd(owner))) {
      if (EmptyClipboard()) {
        // Once SetClipboardData succeeds the system owns the block and it must not be freed here.
        // Each block is tracked separately because one format can be accepted and the other
        // refused.
        narrowTaken = SetClipboardData(CF_TEXT, narrowMemory) != nullptr;
        wideTaken = SetClipboardData(CF_UNICODETEXT, wideMemory) != nullptr;
        given = narrowTaken && wideTaken;
      }
      CloseClipboard();
    }
    // Frees what the system did not take, whichever step failed. If only CF_TEXT was accepted, the
    // wide block is freed, the narrow one stays on the clipboard and the result is false.
    if (narrowMemory != nullptr && !narrowTaken) GlobalFree(narrowMemory);
    if (wideMemory != nullptr && !wideTaken) GlobalFree(wideMemory);
    return given;
  }

  void EndProcessNow(int exitCode) override {
    // No clean-up of the C library: a thread stopped inside it may hold its
    // locks.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
  }

 private:
  // The reverse of the copying in NextMessage: a field added to Message has to be carried in both
  // places.
  static MSG ToMsg(const Message& message) {
    MSG msg{};
    msg.hwnd = Hwnd(message.window);
    msg.message = message.message;
    msg.wParam = message.wParam;
    msg.lParam = message.lParam;
    msg.time = message.time;
    msg.pt.x = message.x;
    msg.pt.y = message.y;
    return msg;
  }
};

}  // namespace

// The backend is built on the first call, so it is ready even for callers that run during static
// initialisation. Every call returns the same object.
WindowSystem& Win32WindowSystem() {
  static Win32Backend backend;
  return backend;
}

WindowSystem* NativeWindowSystem() { return &Win32WindowSystem(); }

}  // namespace qv::ui
