// A window system in memory for headless tests of the dialogs. Dialogs are
// built from their layout tables with the initialisation data that the
// resource script would carry; controls keep their text, items, selection,
// enabled state and scroll position; message boxes record themselves and
// answer from a script; the clipboard keeps the bytes it was given; the
// system menu keeps its items; the save dialog answers from a script and the
// desktop records what it was asked to open.
//
// The modal loop takes queued messages first; when the queue is empty it
// runs the next user step of the script, and when no step is left it quits,
// which ends a dialog with -1. Posting is safe from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "ui/framework/dialog_layout.h"
#include "ui/framework/window_system.h"

namespace qv::ui {

class FakeWindowSystem final : public WindowSystem {
 public:
  explicit FakeWindowSystem(std::span<const DialogLayout* const> layouts);
  ~FakeWindowSystem() override;

  struct Box {
    WindowHandle owner;
    std::string text;
    std::string caption;
    std::uint32_t type;
  };
  struct PaintedIcon {
    int x, y;
    IconHandle icon;
  };
  struct MenuItem {
    int commandId;
    std::string text;
    bool enabled;
  };
  struct SaveQuestion {
    WindowHandle owner;
    std::string title;
    std::string suggestedName;
    std::string typeName;
    std::string extension;
  };

  // --- The script -------------------------------------------------------
  // Steps run one at a time, each when the queue has run dry.
  void AddStep(std::function<void()> step);
  // Answers of the coming message boxes, in order. A box with no answer
  // left fails the test and answers IDCANCEL.
  void AnswerBoxes(std::initializer_list<int> answers);
  // Blocks until a message with this number and lParam has been posted, or
  // refused because its window was gone, since the last wait that saw one;
  // false after `timeout`. This is how a test waits for a worker's notice.
  bool WaitForPosted(std::uint32_t message, LPARAM lParam,
                     std::chrono::milliseconds timeout);
  // Runs on the posting thread after each post, outside the queue's lock:
  // a poster that lingers after its notice. Set before any window exists.
  std::function<void(std::uint32_t message, LPARAM lParam)> afterPost;

  // --- What a user does (queued as input, through the modal loop) --------
  void Click(int controlId);
  void PressKey(int controlId, WPARAM key);
  void CloseBox();  // the caption's close button
  // An item of the dialog's system menu, ours or the system's own (SC_CLOSE);
  // a disabled item of ours sends nothing.
  void ChooseSystemMenuItem(int commandId);
  // Directly on the control, as a user's choice or typing would be.
  void SelectItem(int controlId, int index);
  // Opens a combo box's list, which takes the focus as on Windows.
  void DropDown(int controlId);
  void Focus(int controlId);
  void Type(int controlId, std::string_view text);
  void Minimize(int width, int height);

  // --- What the test reads ----------------------------------------------
  // The dialog while it exists; the readers below keep reading the last
  // dialog's windows after it was destroyed.
  WindowHandle Dialog() const { return dialog_; }
  std::string ControlText(int controlId) const;
  std::vector<std::string> Items(int controlId) const;
  int Selection(int controlId) const;
  bool Enabled(int controlId) const;
  bool Dropped(int controlId) const;
  // The id of the control with the focus; 0 when no window has it.
  int FocusedControl() const;
  int FirstVisibleLine(int controlId) const;
  std::string Caption() const;
  IconHandle BigIcon() const;
  IconHandle SmallIcon() const;
  // Whether a message box was shown while the dialog was still hidden.
  bool BoxShownWhileHidden() const { return boxShownWhileHidden_; }
  const std::vector<Box>& Boxes() const { return boxes_; }
  const std::vector<PaintedIcon>& PaintedIcons() const { return painted_; }
  const std::vector<MenuItem>& SystemMenu() const { return systemMenu_; }
  // The save dialog's answers, in order: a path, or empty for Cancel. A
  // question with no answer left fails the test and cancels.
  std::deque<std::string> saveAnswers;
  std::vector<SaveQuestion> saveQuestions;
  std::vector<std::string> openedWithDesktop;
  bool desktopOpens = true;  // whether a viewer starts
  // The clipboard's plain text (code page 932, with its zero) and Unicode
  // text (UTF-16, with its zero); empty while nothing was put there.
  const std::string& ClipboardPlainText() const { return clipboardText_; }
  const std::u16string& ClipboardUnicodeText() const {
    return clipboardUnicode_;
  }
  std::vector<int> endedProcess;  // exit codes passed to EndProcessNow
  static constexpr IconHandle kProgramIcon = 0x1C0;
  static constexpr int kIconSize = 32;

  // --- WindowSystem -----------------------------------------------------
  WindowHandle CreateDialogWindow(int templateId, WindowHandle parent,
                                  DialogHost& host) override;
  std::vector<std::uint8_t> DialogInitData(int templateId) override;
  void DestroyWindow(WindowHandle window) override;
  WindowHandle DialogItem(WindowHandle dialog, int id) override;
  void Show(WindowHandle window, bool show) override;
  bool IsVisible(WindowHandle window) override;
  bool IsMinimized(WindowHandle window) override;
  void Enable(WindowHandle window, bool enable) override;
  std::string Text(WindowHandle window) override;
  void SetText(WindowHandle window, std::string_view text) override;
  int TextLength(WindowHandle window) override;
  WindowHandle FocusedWindow() override { return focus_; }
  void SetFocus(WindowHandle window) override { focus_ = window; }
  Rect ClientRect(WindowHandle window) override;
  LRESULT Send(WindowHandle window, std::uint32_t message, WPARAM wParam,
               LPARAM lParam) override;
  bool Post(WindowHandle window, std::uint32_t message, WPARAM wParam,
            LPARAM lParam) override;
  std::unique_ptr<NoticeTarget> NoticeTargetFor(WindowHandle window) override;
  int InsertListText(WindowHandle comboBox, int index,
                     std::string_view text) override;
  int AddListText(WindowHandle comboBox, std::string_view text) override;
  void ReplaceSelection(WindowHandle edit, std::string_view text,
                        bool canUndo) override;
  bool NextMessage(Message* message) override;
  bool DialogManagerHandles(WindowHandle dialog,
                            const Message& message) override;
  void Dispatch(const Message& message) override;
  int ShowMessageBox(WindowHandle owner, std::string_view text,
                     std::string_view caption, std::uint32_t type) override;
  IconHandle LoadIconResource(int id) override;
  int SystemMetric(int index) override;
  PaintSession BeginPaint(WindowHandle window) override;
  void EndPaint(WindowHandle window, const PaintSession& paint) override;
  void DrawIcon(DeviceContextHandle deviceContext, int x, int y,
                IconHandle icon) override;
  bool AddSystemMenuItem(WindowHandle window, int commandId,
                         std::string_view text) override;
  void EnableSystemMenuItem(WindowHandle window, int commandId,
                            bool enable) override;
  std::string AskSaveFileName(WindowHandle owner, std::string_view title,
                              std::string_view suggestedName,
                              std::string_view typeName,
                              std::string_view extension) override;
  bool OpenWithDesktop(std::string_view path) override {
    openedWithDesktop.emplace_back(path);
    return desktopOpens;
  }
  bool PutTextOnClipboard(WindowHandle owner, std::string_view text) override;
  void EndProcessNow(int exitCode) override { endedProcess.push_back(exitCode); }

 private:
  struct Window {
    int id = 0;
    ControlClass controlClass = ControlClass::kStatic;
    bool isDialog = false;
    std::string text;
    bool enabled = true;
    bool visible = false;
    bool minimized = false;
    Rect client;
    std::vector<std::string> items;
    int selection = -1;
    bool dropped = false;
    std::uint32_t style = 0;
    std::size_t selectionStart = 0;
    std::size_t selectionEnd = 0;
    int firstVisibleLine = 0;
    IconHandle bigIcon = 0;
    IconHandle smallIcon = 0;
    DialogHost* host = nullptr;
  };

  Window& At(WindowHandle window);
  const Window& At(WindowHandle window) const;
  const Window& Control(int controlId) const;
  WindowHandle ControlHandle(int controlId) const;
  void Queue(const Message& message);
  LRESULT SendToDialog(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                       bool* handled);
  static int LineCount(const std::string& text);

  std::span<const DialogLayout* const> layouts_;
  const DialogLayout* layout_ = nullptr;
  std::map<WindowHandle, Window> windows_;
  WindowHandle dialog_ = 0;
  WindowHandle lastDialog_ = 0;
  WindowHandle nextHandle_ = 0x100;
  WindowHandle focus_ = 0;

  std::mutex queueLock_;
  std::condition_variable posted_;
  std::deque<Message> queue_;
  std::vector<Message> postAttempts_;

  std::deque<std::function<void()>> steps_;
  std::deque<int> answers_;
  std::vector<Box> boxes_;
  bool boxShownWhileHidden_ = false;
  std::vector<PaintedIcon> painted_;
  std::vector<MenuItem> systemMenu_;
  std::string clipboardText_;
  std::u16string clipboardUnicode_;
};

// Installs a window system for one scope.
class WindowSystemOverride {
 public:
  explicit WindowSystemOverride(WindowSystem& windowSystem) {
    UseWindowSystem(&windowSystem);
  }
  ~WindowSystemOverride() { UseWindowSystem(nullptr); }
  WindowSystemOverride(const WindowSystemOverride&) = delete;
  WindowSystemOverride& operator=(const WindowSystemOverride&) = delete;
};

}  // namespace qv::ui
