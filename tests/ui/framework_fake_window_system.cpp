/*
 * Plays the window system for tests: it keeps one dialog and its controls as records in memory and
 * lets a test act as the user. CreateDialogWindow builds the records from a layout and has the
 * host initialise itself. NextMessage then hands out queued messages and, when there are none,
 * runs the next scripted step, which may queue more. DialogManagerHandles and Dispatch turn these
 * messages into calls to the host. queueLock_ guards the queue, the log of posts and changes of
 * the current dialog, because Post may come from other threads; the window records are used
 * without it.
 */
#include "tests/ui/framework_fake_window_system.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ui/framework/text_encoding.h"

namespace qv::ui {

// The layouts have to outlive this object, since layout_ later points at one of them.
FakeWindowSystem::FakeWindowSystem(std::span<const DialogLayout* const> layouts)
    : layouts_(layouts) {}

FakeWindowSystem::~FakeWindowSystem() = default;

void FakeWindowSystem::AddStep(std::function<void()> step) {
  steps_.push_back(std::move(step));
}

// Answers are used up in order, one for each message box, and have to be in place before the box
// appears.
void FakeWindowSystem::AnswerBoxes(std::initializer_list<int> answers) {
  answers_.insert(answers_.end(), answers.begin(), answers.end());
}

// Looks at the log of attempts and not at the queue, so it also sees a post that was refused
// because the dialog had gone. A post made before the call counts too. wParam is not compared.
bool FakeWindowSystem::WaitForPosted(std::uint32_t message, LPARAM lParam,
                                     std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(queueLock_);
  const auto matches = [&](const Message& m) {
    return m.message == message && m.lParam == lParam;
  };
  if (!posted_.wait_for(lock, timeout, [&] {
        return std::any_of(postAttempts_.begin(), postAttempts_.end(), matches);
      })) {
    return false;
  }
  // Removes one match only, so waiting twice for the same notice takes two posts. The lock is
  // still held after the wait, so the match found there cannot have vanished.
  postAttempts_.erase(
      std::find_if(postAttempts_.begin(), postAttempts_.end(), matches));
  return true;
}

// Only queues the mouse message; Dispatch makes the command from it later, if the button is
// enabled by then.
void FakeWindowSystem::Click(int controlId) {
  Queue({ControlHandle(controlId), WM_LBUTTONUP, 0, 0});
}

void FakeWindowSystem::PressKey(int controlId, WPARAM key) {
  Queue({ControlHandle(controlId), WM_KEYDOWN, key, 0});
}

void FakeWindowSystem::CloseBox() { Queue({dialog_, WM_CLOSE, 0, 0}); }

void FakeWindowSystem::ChooseSystemMenuItem(int commandId) {
  const auto ours = std::find_if(
      systemMenu_.begin(), systemMenu_.end(),
      [&](const MenuItem& item) { return item.commandId == commandId; });
  // A greyed item cannot be chosen. An id that was never added, such as one of the system's own
  // commands, goes through.
  if (ours != systemMenu_.end() && !ours->enabled) return;
  Queue({dialog_, WM_SYSCOMMAND, static_cast<WPARAM>(commandId), 0});
}

bool FakeWindowSystem::AddSystemMenuItem(WindowHandle window, int commandId,
                                         std::string_view text) {
  EXPECT_EQ(window, dialog_);
  // Windows uses these bits of the WM_SYSCOMMAND parameter itself: 0x0010 passes here, 0x0011 does
  // not.
  EXPECT_EQ(commandId & 0xF, 0) << "the system keeps the four low bits";
  EXPECT_LT(commandId, 0xF000) << "the system's own commands";
  systemMenu_.push_back({commandId, std::string(text), true});
  return true;
}

void FakeWindowSystem::EnableSystemMenuItem(WindowHandle window, int commandId,
                                            bool enable) {
  EXPECT_EQ(window, dialog_);
  for (MenuItem& item : systemMenu_) {
    if (item.commandId == commandId) item.enabled = enable;
  }
}

std::string FakeWindowSystem::AskSaveFileName(WindowHandle owner,
                                              std::string_view title,
                                              std::string_view suggestedName,
                                              std::string_view typeName,
                                              std::string_view extension) {
  // Recorded before the answer is looked up, so the question can be inspected even when no answer
  // was prepared.
  saveQuestions.push_back({owner, std::string(title), std::string(suggestedName),
                           std::string(typeName), std::string(extension)});
  if (saveAnswers.empty()) {
    ADD_FAILURE() << "a save dialog with no answer left";
    return "";
  }
  std::string answer = saveAnswers.front();
  saveAnswers.pop_front();
  return answer;
}

// Changes the selection directly and sends the dialog no notification.
void FakeWindowSystem::SelectItem(int controlId, int index) {
  Window& combo = At(ControlHandle(controlId));
  ASSERT_LT(index, static_cast<int>(combo.items.size()));
  combo.selection = index;
}

void FakeWindowSystem::DropDown(int controlId) {
  Window& combo = At(ControlHandle(controlId));
  ASSERT_EQ(combo.controlClass, ControlClass::kComboBox);
  combo.dropped = true;
  focus_ = ControlHandle(controlId);
}

void FakeWindowSystem::Focus(int controlId) { focus_ = ControlHandle(controlId); }

// Replaces the selection as typing does and leaves the caret behind the new text: with "abc" and 1
// to 2 selected, "XY" gives "aXYc" and the caret at 3.
void FakeWindowSystem::Type(int controlId, std::string_view text) {
  Window& edit = At(ControlHandle(controlId));
  edit.text.replace(edit.selectionStart, edit.selectionEnd - edit.selectionStart,
                    text);
  edit.selectionStart = edit.selectionEnd = edit.selectionStart + text.size();
}

void FakeWindowSystem::Minimize(int width, int height) {
  Window& dialog = At(dialog_);
  dialog.minimized = true;
  dialog.client = {0, 0, width, height};
  // The new state is in place before the paint message is handled, so the dialog already finds
  // itself minimized when it paints.
  Queue({dialog_, WM_PAINT, 0, 0});
}

std::string FakeWindowSystem::ControlText(int controlId) const {
  return Control(controlId).text;
}

std::vector<std::string> FakeWindowSystem::Items(int controlId) const {
  return Control(controlId).items;
}

int FakeWindowSystem::Selection(int controlId) const {
  return Control(controlId).selection;
}

bool FakeWindowSystem::Enabled(int controlId) const {
  return Control(controlId).enabled;
}

bool FakeWindowSystem::Dropped(int controlId) const {
  return Control(controlId).dropped;
}

int FakeWindowSystem::FocusedControl() const {
  const auto found = windows_.find(focus_);
  return found == windows_.end() ? 0 : found->second.id;
}

int FakeWindowSystem::FirstVisibleLine(int controlId) const {
  return Control(controlId).firstVisibleLine;
}

// Uses lastDialog_, which DestroyWindow leaves alone, so the caption can still be read after the
// dialog has closed. The records last until the next dialog is created.
std::string FakeWindowSystem::Caption() const { return At(lastDialog_).text; }

IconHandle FakeWindowSystem::BigIcon() const { return At(lastDialog_).bigIcon; }

IconHandle FakeWindowSystem::SmallIcon() const {
  return At(lastDialog_).smallIcon;
}

WindowHandle FakeWindowSystem::CreateDialogWindow(int templateId,
                                                  WindowHandle parent,
                                                  DialogHost& host) {
  EXPECT_EQ(parent, 0u) << "the program's dialogs have no owner";
  EXPECT_EQ(dialog_, 0u) << "one dialog at a time";
  const auto found =
      std::find_if(layouts_.begin(), layouts_.end(),
                   [&](const DialogLayout* layout) { return layout->id == templateId; });
  // An unknown template returns before anything is cleared, so the records of the previous dialog
  // survive.
  if (found == layouts_.end()) return 0;
  layout_ = *found;
  windows_.clear();
  systemMenu_.clear();

  const WindowHandle dialog = nextHandle_++;
  Window& window = windows_[dialog];
  window.isDialog = true;
  window.text = layout_->caption;
  window.host = &host;
  // Dialog units become pixels by a fixed factor of two: a 50 by 50 layout has a client area of
  // 100 by 100.
  window.client = {0, 0, layout_->width * 2, layout_->height * 2};
  for (const ControlLayout& control : layout_->controls) {
    Window& child = windows_[nextHandle_++];
    child.id = control.id;
    child.controlClass = control.controlClass;
    child.text = control.text;
    child.style = control.style;
    child.visible = true;
  }
  {
    // Post compares against dialog_ from other threads. The handle is set before WM_INITDIALOG, so
    // the host can already look up controls and receive posts while it initialises.
    std::lock_guard<std::mutex> lock(queueLock_);
    dialog_ = lastDialog_ = dialog;
  }

  LRESULT result = 0;
  focus_ = 0;
  // The focus is cleared first, so that a focus set during this call can be told apart and is kept
  // below.
  host.HandleDialogMessage(dialog, WM_INITDIALOG, 0, 0, &result);
  // The host may have destroyed the dialog while initialising, in which case dialog_ is 0 again.
  if (dialog_ != 0 && (layout_->style & WS_VISIBLE) != 0) {
    At(dialog).visible = true;
  }
  // True from WM_INITDIALOG: the first tab stop gets the focus.
  if (dialog_ != 0 && result != 0 && focus_ == 0) {
    for (const auto& [handle, child] : windows_) {
      if ((child.style & WS_TABSTOP) != 0 && child.enabled) {
        focus_ = handle;
        break;
      }
    }
  }
  // Returned even if the dialog was destroyed during WM_INITDIALOG, so a handle other than 0 does
  // not prove that the window still exists.
  return dialog;
}

// Needs an earlier CreateDialogWindow, which sets layout_.
std::vector<std::uint8_t> FakeWindowSystem::DialogInitData(int templateId) {
  EXPECT_EQ(layout_->id, templateId);
  return DialogInitDataOf(*layout_);
}

void FakeWindowSystem::DestroyWindow(WindowHandle window) {
  ASSERT_EQ(window, dialog_);
  At(window).visible = false;
  // Both changes happen under one lock, so no post can slip in between and leave a message for a
  // dialog that is gone. The window records stay for the test to read.
  std::lock_guard<std::mutex> lock(queueLock_);
  dialog_ = 0;
  queue_.clear();
}

WindowHandle FakeWindowSystem::DialogItem(WindowHandle dialog, int id) {
  EXPECT_EQ(dialog, dialog_);
  for (const auto& [handle, window] : windows_) {
    if (!window.isDialog && window.id == id) return handle;
  }
  return 0;
}

void FakeWindowSystem::Show(WindowHandle window, bool show) {
  At(window).visible = show;
}

bool FakeWindowSystem::IsVisible(WindowHandle window) {
  return At(window).visible;
}

bool FakeWindowSystem::IsMinimized(WindowHandle window) {
  return At(window).minimized;
}

void FakeWindowSystem::Enable(WindowHandle window, bool enable) {
  At(window).enabled = enable;
  // As on Windows: a disabled window loses the focus, and nothing has it.
  if (!enable && window == focus_) focus_ = 0;
}

std::string FakeWindowSystem::Text(WindowHandle window) {
  return At(window).text;
}

void FakeWindowSystem::SetText(WindowHandle window, std::string_view text) {
  Window& target = At(window);
  target.text = text;
  // New text puts the caret and the scroll position back to the start.
  target.selectionStart = target.selectionEnd = 0;
  target.firstVisibleLine = 0;
}

int FakeWindowSystem::TextLength(WindowHandle window) {
  // Counts the bytes of the stored string, not its characters: "一" in UTF-8 counts as 3.
  return static_cast<int>(At(window).text.size());
}

Rect FakeWindowSystem::ClientRect(WindowHandle window) {
  return At(window).client;
}

LRESULT FakeWindowSystem::Send(WindowHandle window, std::uint32_t message,
                               WPARAM wParam, LPARAM lParam) {
  if (window == dialog_) {
    bool handled = false;
    const LRESULT result = SendToDialog(message, wParam, lParam, &handled);
    // The host has the first say; the defaults below apply only to what it did not handle.
    if (handled) return result;
    Window& dialog = At(window);
    switch (message) {
      case WM_SETICON: {
        IconHandle& slot = wParam == ICON_BIG ? dialog.bigIcon : dialog.smallIcon;
        const IconHandle previous = slot;
        slot = static_cast<IconHandle>(lParam);
        // WM_SETICON returns the icon that was set before, so the old value is saved ahead of the
        // change.
        return static_cast<LRESULT>(previous);
      }
      case WM_ICONERASEBKGND:
        return 1;
      default:
        return 0;
    }
  }
  // Controls know only the messages listed here. Any other fails the test, so code that sends a
  // new one needs a new case.
  Window& control = At(window);
  switch (message) {
    case CB_GETDROPPEDSTATE:
      return control.dropped ? 1 : 0;
    case EM_SETSEL: {
      const auto length = control.text.size();
      // wParam is unsigned, so the cast is what makes -1 recognisable. With "abcd", 0 and -1
      // select 0 to 4, and positions past the end are cut to 4.
      const auto start = static_cast<std::intptr_t>(wParam);
      const auto end = static_cast<std::intptr_t>(lParam);
      control.selectionStart =
          start < 0 ? length : std::min<std::size_t>(start, length);
      control.selectionEnd = end < 0 ? length : std::min<std::size_t>(end, length);
      return 0;
    }
    case EM_SCROLLCARET:
      return 1;
    case EM_GETLINECOUNT:
      return LineCount(control.text);
    case EM_LINESCROLL:
      control.firstVisibleLine =
          std::clamp(control.firstVisibleLine + static_cast<int>(lParam), 0,
                     LineCount(control.text) - 1);
      return 1;
    case CB_GETCURSEL:
      return control.selection;
    case CB_SETCURSEL: {
      const auto index = static_cast<std::intptr_t>(wParam);
      if (index >= 0 && index < static_cast<std::intptr_t>(control.items.size())) {
        control.selection = static_cast<int>(index);
        return index;
      }
      // An index outside the list, -1 included, clears the selection and reports CB_ERR.
      control.selection = -1;
      return CB_ERR;
    }
    default:
      ADD_FAILURE() << "message " << message << " to control " << control.id;
      return 0;
  }
}

bool FakeWindowSystem::Post(WindowHandle window, std::uint32_t message,
                            WPARAM wParam, LPARAM lParam) {
  // Wakes the receiver under the lock: once it has the last notice it may
  // destroy this object while a poster outside the lock still touched it.
  bool accepted = false;
  std::function<void(std::uint32_t, LPARAM)> linger;
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    const Message posted{window, message, wParam, lParam};
    // Logged before the check, so refused posts can be waited for as well.
    postAttempts_.push_back(posted);
    // After the dialog is destroyed dialog_ is 0, and without the first test a post to window 0
    // would be accepted.
    accepted = window != 0 && window == dialog_;
    if (accepted) queue_.push_back(posted);
    linger = afterPost;
    posted_.notify_all();
  }
  // Called through a local copy and outside the lock, so the callback may block or post again, and
  // nothing here touches the object any more.
  if (linger) linger(message, lParam);
  return accepted;
}

std::unique_ptr<NoticeTarget> FakeWindowSystem::NoticeTargetFor(
    WindowHandle window) {
  return PostingNoticeTarget(*this, window);
}

int FakeWindowSystem::InsertListText(WindowHandle comboBox, int index,
                                     std::string_view text) {
  Window& combo = At(comboBox);
  EXPECT_EQ(combo.controlClass, ControlClass::kComboBox);
  // An index equal to the number of items is allowed and appends, as does a negative one: with two
  // items, -1 becomes 2.
  if (index > static_cast<int>(combo.items.size())) return CB_ERR;
  if (index < 0) index = static_cast<int>(combo.items.size());
  combo.items.insert(combo.items.begin() + index, std::string(text));
  return index;
}

int FakeWindowSystem::AddListText(WindowHandle comboBox,
                                  std::string_view text) {
  return InsertListText(comboBox, -1, text);
}

void FakeWindowSystem::ReplaceSelection(WindowHandle edit,
                                        std::string_view text, bool) {
  Window& control = At(edit);
  EXPECT_EQ(control.controlClass, ControlClass::kEdit);
  // Goes by id, so text the program inserts and text a test types change the control in the same
  // way.
  Type(control.id, text);
}

bool FakeWindowSystem::NextMessage(Message* message) {
  while (true) {
    {
      // The lock ends with this block, before a step runs. Steps call Click and similar methods,
      // which take the same lock, and std::mutex cannot be locked twice by one thread.
      std::lock_guard<std::mutex> lock(queueLock_);
      if (!queue_.empty()) {
        *message = queue_.front();
        queue_.pop_front();
        return true;
      }
    }
    // No message and no step left: the false result tells the caller to stop.
    if (steps_.empty()) return false;
    // Taken off the list before it runs, so a step that asks for messages itself, for instance by
    // opening another loop, does not start again.
    const std::function<void()> step = std::move(steps_.front());
    steps_.pop_front();
    step();
  }
}

bool FakeWindowSystem::DialogManagerHandles(WindowHandle dialog,
                                            const Message& message) {
  if (dialog != dialog_ || !windows_.count(message.window)) return false;
  if (message.message == WM_KEYDOWN &&
      (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE)) {
    // Enter presses the default button (IDOK when there is none), Escape
    // cancels.
    const int command = message.wParam == VK_RETURN ? IDOK : IDCANCEL;
    bool handled = false;
    SendToDialog(WM_COMMAND, MakeWParam(command, BN_CLICKED), 0, &handled);
    // The key counts as used whether or not the host had a handler for the command.
    return true;
  }
  Dispatch(message);
  return true;
}

void FakeWindowSystem::Dispatch(const Message& message) {
  if (!windows_.count(message.window)) return;
  bool handled = false;
  if (message.window == dialog_) {
    // The host sees the message first; if it handles WM_CLOSE, no cancel command follows.
    SendToDialog(message.message, message.wParam, message.lParam, &handled);
    // The default processing turns the system menu's Close into WM_CLOSE,
    // and WM_CLOSE into the dialog's cancel.
    constexpr WPARAM kSystemClose = 0xF060;  // SC_CLOSE
    const bool closes =
        message.message == WM_CLOSE ||
        (message.message == WM_SYSCOMMAND &&
         (message.wParam & kSystemCommandMask) == kSystemClose);
    if (!handled && closes) {
      SendToDialog(WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0, &handled);
    }
    return;
  }
  Window& control = At(message.window);
  // An open list closes on Enter (keeping the choice) and on Escape.
  if (message.message == WM_KEYDOWN && control.dropped &&
      (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE)) {
    // Reached only for a key that is passed to Dispatch directly, since DialogManagerHandles turns
    // Enter and Escape into commands before it would call this method.
    control.dropped = false;
    return;
  }
  if (message.message == WM_LBUTTONUP &&
      control.controlClass == ControlClass::kButton && control.enabled) {
    focus_ = message.window;  // a pressed button takes the focus
    // The command carries the button's handle in lParam, unlike the commands made from keys, which
    // pass 0.
    SendToDialog(WM_COMMAND, MakeWParam(control.id, BN_CLICKED),
                 static_cast<LPARAM>(message.window), &handled);
  }
}

int FakeWindowSystem::ShowMessageBox(WindowHandle owner, std::string_view text,
                                     std::string_view caption,
                                     std::uint32_t type) {
  boxes_.push_back({owner, std::string(text), std::string(caption), type});
  // Remembers a box whose owner is the current dialog while that is still hidden. Once set here,
  // the flag is not cleared by later boxes.
  if (owner != 0 && owner == dialog_ && !At(owner).visible) boxShownWhileHidden_ = true;
  if (answers_.empty()) {
    ADD_FAILURE() << "unexpected message box: " << text;
    // The test has already failed; an answer is still returned so that the calling code can go on.
    return IDCANCEL;
  }
  const int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

IconHandle FakeWindowSystem::LoadIconResource(int id) {
  EXPECT_EQ(id, 128);
  return kProgramIcon;
}

int FakeWindowSystem::SystemMetric(int index) {
  EXPECT_TRUE(index == SM_CXICON || index == SM_CYICON);
  return kIconSize;
}

PaintSession FakeWindowSystem::BeginPaint(WindowHandle window) {
  EXPECT_EQ(window, dialog_);
  // A made-up device context that DrawIcon checks for, so drawing with any other handle fails the
  // test.
  return {0xDC, 0};
}

void FakeWindowSystem::EndPaint(WindowHandle window, const PaintSession&) {
  EXPECT_EQ(window, dialog_);
}

void FakeWindowSystem::DrawIcon(DeviceContextHandle deviceContext, int x, int y,
                                IconHandle icon) {
  EXPECT_EQ(deviceContext, 0xDCu);
  painted_.push_back({x, y, icon});
}

bool FakeWindowSystem::PutTextOnClipboard(WindowHandle owner,
                                          std::string_view text) {
  EXPECT_EQ(owner, dialog_);
  // Keeps the text in both encodings, each with its closing zero as part of the stored data.
  clipboardText_ = Utf8ToCp932(text);
  clipboardText_.push_back('\0');
  clipboardUnicode_ = Utf8ToUtf16(text);
  clipboardUnicode_.push_back(u'\0');
  return true;
}

FakeWindowSystem::Window& FakeWindowSystem::At(WindowHandle window) {
  const auto found = windows_.find(window);
  if (found == windows_.end()) {
    ADD_FAILURE() << "no window " << window;
    // One shared record takes the place of an unknown window, so callers get a valid reference
    // after the failure. It is static, and what is written to it stays there.
    static Window nowhere;
    return nowhere;
  }
  return found->second;
}

const FakeWindowSystem::Window& FakeWindowSystem::At(WindowHandle window) const {
  // The cast lets both versions share one lookup, which uses find and so never adds a record.
  return const_cast<FakeWindowSystem*>(this)->At(window);
}

const FakeWindowSystem::Window& FakeWindowSystem::Control(int controlId) const {
  return At(ControlHandle(controlId));
}

WindowHandle FakeWindowSystem::ControlHandle(int controlId) const {
  for (const auto& [handle, window] : windows_) {
    if (!window.isDialog && window.id == controlId) return handle;
  }
  // At reports a failure for this 0, so a wrong id in a test shows up there.
  return 0;
}

// Unlike Post, this leaves no entry in postAttempts_, so WaitForPosted does not see simulated user
// input.
void FakeWindowSystem::Queue(const Message& message) {
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    queue_.push_back(message);
  }
  posted_.notify_all();
}

LRESULT FakeWindowSystem::SendToDialog(std::uint32_t message, WPARAM wParam,
                                       LPARAM lParam, bool* handled) {
  LRESULT result = 0;
  DialogHost* host = At(dialog_).host;
  *handled = host->HandleDialogMessage(dialog_, message, wParam, lParam, &result);
  return result;
}

int FakeWindowSystem::LineCount(const std::string& text) {
  // Lines are separated by "\r\n" only, and a lone "\n" does not count. Empty text has one line,
  // and "a\r\nb\r\n" has three.
  int lines = 1;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos;
       at = text.find("\r\n", at + 2)) {
    ++lines;
  }
  return lines;
}

}  // namespace qv::ui
