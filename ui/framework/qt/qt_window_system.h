// Qt 6 Widgets underneath the framework, for Linux desktops.
//
// Dialogs are built from the same layout tables as the resource script:
// dialog units become pixels from the dialog font's average character size,
// as Windows computes them. Each dialog is a top-level QWidget (not a
// QDialog, whose own Enter and Escape handling would bypass the framework),
// with a QPushButton, QPlainTextEdit, QComboBox or QLabel per control.
//
// The window's menu: no desktop under Qt offers a window's system menu to
// programs, so its items are the dialog's context menu, wherever the user
// right-clicks: an edit box shows its own items first, then these; choosing
// one queues WM_SYSCOMMAND.
//
// Every text that a box or label shows is plain text: it may come from
// outside (a file, a device) and must not be read as markup.
//
// Messages: button clicks, the close box and key presses in a dialog become
// queued messages that the framework's modal loop takes with NextMessage();
// a key is held back until the loop dispatches it, so PreTranslateMessage
// sees it first, as on Windows. Posts from any thread become queued Qt
// events to the dialog's thread. NextMessage() runs Qt's event loop while
// the queue is empty.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <span>

#include "ui/framework/dialog_layout.h"
#include "ui/framework/window_system.h"

class QAction;
class QIcon;
class QMenu;
class QKeyEvent;
class QObject;
class QWidget;

namespace qv::ui {

// The program speaks Japanese; so do Qt's own texts (an edit box's menu)
// from then on, where Qt's translations are installed. False without them.
// A QApplication must exist.
bool UseJapaneseQtTexts();

class QtWindowSystem : public WindowSystem {
 public:
  // `layouts` and `icons` (resource number -> icon) must outlive the object.
  // A QApplication must exist.
  QtWindowSystem(std::span<const DialogLayout* const> layouts,
                 const std::map<int, QIcon>& icons);
  ~QtWindowSystem() override;

  // The widget of a window handle, or null.
  QWidget* Widget(WindowHandle window) const;
  // The dialog or control that `object` belongs to (a combo box's open list
  // belongs to the combo box); 0 for anything else.
  WindowHandle HandleOf(const QObject* object) const;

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
  WindowHandle FocusedWindow() override;
  void SetFocus(WindowHandle window) override;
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
  bool OpenWithDesktop(std::string_view path) override;
  bool PutTextOnClipboard(WindowHandle owner, std::string_view text) override;
  void EndProcessNow(int exitCode) override;

  // The window's menu item of `commandId` (AddSystemMenuItem), or null.
  QAction* SystemMenuAction(WindowHandle window, int commandId) const;

  // The menu that a right click on `widget`, a dialog's edit box, opens:
  // the box's own items, then the window's menu. The caller owns it.
  QMenu* EditContextMenu(QWidget* widget) const;

 protected:
  // Waits for the next batch of Qt events and handles it; false would end
  // the modal loop. Tests replace it to run their script when idle.
  virtual bool WaitForEvents();
  bool QueueEmpty() const { return queue_.empty(); }

 private:
  struct Dialog;
  class DialogWidget;
  class KeyRouter;
  friend class DialogWidget;
  friend class KeyRouter;

  Dialog* DialogOf(WindowHandle window) const;
  const ControlLayout* LayoutOf(WindowHandle control) const;
  void Queue(const Message& message);
  // A key press in one of our windows: held back and queued as WM_KEYDOWN.
  bool TakeKey(QObject* receiver, const QKeyEvent& key);
  bool DeliverToHost(WindowHandle dialog, std::uint32_t message, WPARAM wParam,
                     LPARAM lParam, LRESULT* result);
  void SendCommand(WindowHandle dialog, int id, WindowHandle from);

  std::span<const DialogLayout* const> layouts_;
  const std::map<int, QIcon>& icons_;
  std::map<WindowHandle, std::unique_ptr<Dialog>> dialogs_;
  std::unique_ptr<KeyRouter> keyRouter_;
  std::deque<Message> queue_;
  // Key presses held back until their message is dispatched, by serial.
  struct HeldKey;
  std::map<std::uint32_t, std::unique_ptr<HeldKey>> heldKeys_;
  std::uint32_t nextKeySerial_ = 1;
  bool replayingKey_ = false;
  // Guards the set of live dialogs against posts from other threads.
  mutable std::mutex liveLock_;
};

}  // namespace qv::ui
