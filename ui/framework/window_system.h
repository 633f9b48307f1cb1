// What the dialog framework needs from a window system: dialog windows built
// from the program's templates, their controls, the thread's message queue
// and dialog manager, message boxes, icons and painting, the window's system
// menu, the clipboard, the file dialog and the desktop's viewers, and the
// end of the process.
//
// Texts cross this interface in UTF-8; a backend converts them to what its
// window system takes. Text positions (selections, lengths) are in the
// backend's own units and only ever handed back to the same backend.
//
// Backends: the Win32 one (framework/win32), the Qt Widgets one
// (framework/qt) and, for tests, a fake that keeps every window in memory. One is chosen with UseWindowSystem() before the
// first window exists. Every call is made on the thread that owns the window
// concerned, except Post() and the notice targets, which any thread may use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "ui/framework/window_constants.h"

namespace qv::ui {

// One message taken from the thread's queue.
struct Message {
  WindowHandle window = 0;
  std::uint32_t message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // Where and when it was queued, kept so that a backend can hand the
  // message back to its own dialog manager unchanged.
  std::uint32_t time = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// An open painting of one window, from BeginPaint to EndPaint.
struct PaintSession {
  DeviceContextHandle deviceContext = 0;
  std::uintptr_t backendState = 0;
};

// Receives the messages of one dialog window, the first being WM_INITDIALOG.
class DialogHost {
 public:
  // True when the message was handled, with its result in *result; false
  // leaves it to the window system's default dialog processing.
  virtual bool HandleDialogMessage(WindowHandle window, std::uint32_t message,
                                   WPARAM wParam, LPARAM lParam,
                                   LRESULT* result) = 0;

 protected:
  ~DialogHost() = default;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // --- Dialog windows -----------------------------------------------------
  // Builds the dialog of template `templateId` with its controls, hidden
  // unless the template says visible, and delivers WM_INITDIALOG to `host`
  // before it returns; WS_VISIBLE templates are shown after that. Returns 0
  // when the template cannot be found.
  virtual WindowHandle CreateDialogWindow(int templateId, WindowHandle parent,
                                          DialogHost& host) = 0;
  // The template's initialisation data (resource type 240), empty if none.
  virtual std::vector<std::uint8_t> DialogInitData(int templateId) = 0;
  virtual void DestroyWindow(WindowHandle window) = 0;
  // The control `id` of a dialog, or 0.
  virtual WindowHandle DialogItem(WindowHandle dialog, int id) = 0;

  // --- Any window ---------------------------------------------------------
  virtual void Show(WindowHandle window, bool show) = 0;
  virtual bool IsVisible(WindowHandle window) = 0;
  virtual bool IsMinimized(WindowHandle window) = 0;
  virtual void Enable(WindowHandle window, bool enable) = 0;
  virtual std::string Text(WindowHandle window) = 0;
  virtual void SetText(WindowHandle window, std::string_view text) = 0;
  virtual int TextLength(WindowHandle window) = 0;
  // The window of this thread that has the keyboard focus, or 0.
  virtual WindowHandle FocusedWindow() = 0;
  virtual void SetFocus(WindowHandle window) = 0;
  virtual Rect ClientRect(WindowHandle window) = 0;
  // A message whose parameters carry no text, answered at once. Every
  // window answers CB_GETDROPPEDSTATE: nonzero only for a combo box whose
  // list is open.
  virtual LRESULT Send(WindowHandle window, std::uint32_t message,
                       WPARAM wParam, LPARAM lParam) = 0;
  // Queues a message for the window's thread; safe on any thread.
  virtual bool Post(WindowHandle window, std::uint32_t message, WPARAM wParam,
                    LPARAM lParam) = 0;
  // A notice target that posts to `window`, usable from any thread while the
  // window exists; posts after that fail harmlessly.
  virtual std::unique_ptr<NoticeTarget> NoticeTargetFor(
      WindowHandle window) = 0;

  // --- Messages that carry text -------------------------------------------
  // CB_INSERTSTRING, CB_ADDSTRING: the item's index, or CB_ERR.
  virtual int InsertListText(WindowHandle comboBox, int index,
                             std::string_view text) = 0;
  virtual int AddListText(WindowHandle comboBox, std::string_view text) = 0;
  // EM_REPLACESEL.
  virtual void ReplaceSelection(WindowHandle edit, std::string_view text,
                                bool canUndo) = 0;

  // --- The thread's message loop ------------------------------------------
  // Waits for the next message; false when the queue says to quit.
  virtual bool NextMessage(Message* message) = 0;
  // The dialog manager (keyboard navigation, Enter, Escape) of `dialog`;
  // true when it took the message.
  virtual bool DialogManagerHandles(WindowHandle dialog,
                                    const Message& message) = 0;
  virtual void Dispatch(const Message& message) = 0;

  // --- Message boxes, icons, painting -------------------------------------
  virtual int ShowMessageBox(WindowHandle owner, std::string_view text,
                             std::string_view caption, std::uint32_t type) = 0;
  // Icon `id` from the program's resources, or 0.
  virtual IconHandle LoadIconResource(int id) = 0;
  virtual int SystemMetric(int index) = 0;
  virtual PaintSession BeginPaint(WindowHandle window) = 0;
  virtual void EndPaint(WindowHandle window, const PaintSession& paint) = 0;
  virtual void DrawIcon(DeviceContextHandle deviceContext, int x, int y,
                        IconHandle icon) = 0;

  // --- The system menu ----------------------------------------------------
  // Appends a separator and the command `commandId` (a multiple of 16 below
  // 0xF000) with `text` to the window's system menu; choosing it sends
  // WM_SYSCOMMAND with that id. False when the window has no system menu.
  virtual bool AddSystemMenuItem(WindowHandle window, int commandId,
                                 std::string_view text) = 0;
  virtual void EnableSystemMenuItem(WindowHandle window, int commandId,
                                    bool enable) = 0;

  // --- Files and the desktop ----------------------------------------------
  // Asks the user, in a dialog captioned `title`, where to save a file of
  // type `typeName` ("SVG 画像") with `extension` ("svg", added when the
  // user types none), proposing `suggestedName`; asks before replacing a
  // file. The chosen path in UTF-8, or empty when the user cancels.
  virtual std::string AskSaveFileName(WindowHandle owner,
                                      std::string_view title,
                                      std::string_view suggestedName,
                                      std::string_view typeName,
                                      std::string_view extension) = 0;
  // Opens the file at `path` with the desktop's viewer for its type, without
  // waiting for it; false when no viewer could be started.
  virtual bool OpenWithDesktop(std::string_view path) = 0;

  // --- Clipboard, process -----------------------------------------
  // Replaces the clipboard's contents with `text` as plain text in code page
  // 932 and as Unicode text. Every failure is silent: false, the clipboard is
  // left as it was where the system allows it, and no memory stays behind.
  virtual bool PutTextOnClipboard(WindowHandle owner,
                                  std::string_view text) = 0;
  // Ends the process at once with `exitCode`, stopping every other thread
  // where it stands and running no clean-up.
  virtual void EndProcessNow(int exitCode) = 0;
};

// A notice target that posts to `window` through `windowSystem`'s Post(),
// for backends whose Post() is safe on any thread.
std::unique_ptr<NoticeTarget> PostingNoticeTarget(WindowSystem& windowSystem,
                                                  WindowHandle window);

// The window system in use: the installed one, else the build's native one.
// Without either (a build with no desktop backend of its own) the call ends
// the process with a message: showing a window there is a programming error.
WindowSystem& Ws();

// The build's own window system (Win32 on Windows), or null on a build that
// has none.
WindowSystem* NativeWindowSystem();

// Installs `windowSystem` (not owned; it must outlive every window), or
// returns to the native one with null.
void UseWindowSystem(WindowSystem* windowSystem);

}  // namespace qv::ui
