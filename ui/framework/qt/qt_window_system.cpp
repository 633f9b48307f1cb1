/*
 * Runs the framework's Win32-style dialogs on Qt widgets. CreateDialogWindow builds a widget tree
 * from a DialogLayout and uses the widgets' addresses as window handles. Clicks, close requests,
 * menu commands and key presses become entries in queue_, which NextMessage hands out and Dispatch
 * delivers to the dialog's host. Key presses also wait as copies in heldKeys_ until Dispatch
 * replays them, so the modal loop sees a key before the control does. Handles are checked against
 * dialogs_, whose changes liveLock_ guards against Post.
 */
#include "ui/framework/qt/qt_window_system.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTranslator>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

#include "ui/framework/dialog_units.h"

namespace qv::ui {

namespace {

// A message posted to a dialog, carried to the dialog's thread by Qt.
class PostedMessageEvent final : public QEvent {
 public:
  // Qt hands out the number at run time. The static makes that happen once, so Post and
  // DialogWidget::event agree on the type.
  static QEvent::Type Kind() {
    static const auto kind = static_cast<QEvent::Type>(QEvent::registerEventType());
    return kind;
  }
  explicit PostedMessageEvent(const Message& message)
      : QEvent(Kind()), message(message) {}
  Message message;
};

// The address identifies the widget just as long as it lives, which is why Widget() checks a
// handle against dialogs_ before casting it back.
WindowHandle HandleFor(const QWidget* widget) {
  return reinterpret_cast<WindowHandle>(widget);
}

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The edit box holds lines; the framework's texts end them with CR LF.
QString EditText(std::string_view text) {
  return FromUtf8(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The reverse of EditText: "a\nb" becomes "a\r\nb". The input must not hold CR LF already, or each
// pair would gain a second CR.
std::string WithCrLf(const QString& text) {
  QString crlf = text;
  crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return crlf.toStdString();
}

// The fonts that stand in for the Windows dialog fonts: Terminal is a
// fixed-pitch font, the others proportional; both read Japanese.
QFont DialogFont(const DialogLayout& layout) {
  const bool fixedPitch = std::string_view(layout.fontName) == "Terminal";
  QFont font(fixedPitch ? QStringLiteral("Noto Sans Mono CJK JP")
                        : QStringLiteral("Noto Sans CJK JP"));
  // The hint steers Qt's choice of a substitute when the named family is not installed.
  font.setStyleHint(fixedPitch ? QFont::TypeWriter : QFont::SansSerif);
  font.setPointSize(layout.pointSize);
  // Weights outside 100 to 900 move to the nearer end, so 950 becomes 900.
  font.setWeight(static_cast<QFont::Weight>(std::clamp(layout.fontWeight, 100, 900)));
  font.setItalic(layout.italic);
  return font;
}

// Measures the font the dialog is really shown in, so the layout grows with it. A sample 390
// pixels wide gives x = (390 / 26 + 1) / 2 = 8; the height is taken as it is.
DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  return BaseUnitsFromFont(
      metrics.horizontalAdvance(QString::fromLatin1(kAverageWidthSample)),
      metrics.height());
}

WPARAM VirtualKey(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return 0x09;
    default:
      // Letters and digits carry their upper-case character, as on Windows.
      if ((key >= Qt::Key_A && key <= Qt::Key_Z) ||
          (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        // Qt's codes for these keys equal the upper-case character codes, so no table is needed.
        return static_cast<WPARAM>(key);
      }
      // A key that gives 0 is still queued, and still works, because Dispatch replays the held
      // event and not this code.
      return 0;
  }
}

}  // namespace

// A key press waiting for its turn in queue_. The receiver may be deleted meanwhile, which sets
// the QPointer to null and makes Dispatch drop the key. The event is a copy, because Qt's own ends
// with its delivery.
struct QtWindowSystem::HeldKey {
  QPointer<QObject> receiver;
  std::unique_ptr<QKeyEvent> event;
};

// What is known of one open dialog. The layout and the host belong to others and must outlive the
// entry; the widget is deleted by DestroyWindow, and its child controls go with it.
struct QtWindowSystem::Dialog {
  const DialogLayout* layout = nullptr;
  DialogHost* host = nullptr;
  QWidget* widget = nullptr;
  // From a control's handle to its layout entry. DialogItem searches it by id, and Widget uses it
  // to recognise valid handles.
  std::map<WindowHandle, const ControlLayout*> controls;
  // Set between BeginPaint and EndPaint, null otherwise.
  QPainter* painter = nullptr;
  std::map<int, QAction*> menuItems;  // owned by the widget
};

// The dialog's window: posted messages and the close box go to the queue,
// painting to the host, as WM_PAINT.
class QtWindowSystem::DialogWidget final : public QWidget {
 public:
  DialogWidget(QtWindowSystem& windows, Qt::WindowFlags flags)
      : QWidget(nullptr, flags), windows_(windows) {}

 protected:
  bool event(QEvent* event) override {
    if (event->type() == PostedMessageEvent::Kind()) {
      // Qt delivers a posted event on the widget's own thread, so queue_ is filled here without a
      // lock even when Post was called on another thread.
      windows_.Queue(static_cast<PostedMessageEvent*>(event)->message);
      return true;
    }
    return QWidget::event(event);
  }
  void closeEvent(QCloseEvent* event) override {
    // Ignoring the event keeps Qt from hiding the window. The host decides on the queued WM_CLOSE,
    // and Dispatch turns it into IDCANCEL if the host does not handle it.
    event->ignore();
    windows_.Queue({HandleFor(this), WM_CLOSE, 0, 0});
  }
  void paintEvent(QPaintEvent*) override {
    LRESULT result = 0;
    // Painting cannot wait in the queue: Qt lets a widget be painted from inside its paintEvent,
    // so the host is called at once and BeginPaint makes its painter during this call.
    windows_.DeliverToHost(HandleFor(this), WM_PAINT, 0, 0, &result);
  }

 private:
  QtWindowSystem& windows_;
};

// Holds back every key press meant for one of our windows. Qt first offers
// a key as a shortcut override, on which an open drop-down list already
// closes; that offer is held back too and made again with the key press.
class QtWindowSystem::KeyRouter final : public QObject {
 public:
  explicit KeyRouter(QtWindowSystem& windows) : windows_(windows) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Dispatch sets replayingKey_ while it sends a held key again. Without this test the filter
    // would catch the replay and queue the same key over and over.
    if (windows_.replayingKey_) return false;
    if (event->type() == QEvent::ShortcutOverride) {
      // True swallows the event. Keys for other windows, such as a message box, give handle 0 and
      // pass through.
      return windows_.HandleOf(watched) != 0;
    }
    if (event->type() != QEvent::KeyPress) return false;
    return windows_.TakeKey(watched, *static_cast<QKeyEvent*>(event));
  }

 private:
  QtWindowSystem& windows_;
};

QtWindowSystem::QtWindowSystem(std::span<const DialogLayout* const> layouts,
                               const std::map<int, QIcon>& icons)
    : layouts_(layouts),
      icons_(icons),
      keyRouter_(std::make_unique<KeyRouter>(*this)) {
  // On the application object the filter sees an event before its receiver does. The QApplication
  // must therefore exist before this object is made.
  qApp->installEventFilter(keyRouter_.get());
}

QtWindowSystem::~QtWindowSystem() {
  // The application may already be gone at this point, and its filters with it.
  if (qApp != nullptr) qApp->removeEventFilter(keyRouter_.get());
  while (!dialogs_.empty()) DestroyWindow(dialogs_.begin()->first);
}

// Turns a handle back into a widget, or null if no open dialog has it. The cast comes after the
// match, so a handle left over from a closed dialog is not followed, and callers can treat null as
// "no such window".
QWidget* QtWindowSystem::Widget(WindowHandle window) const {
  for (const auto& [handle, dialog] : dialogs_) {
    if (handle == window || dialog->controls.count(window) != 0) {
      return reinterpret_cast<QWidget*>(window);
    }
  }
  return nullptr;
}

// Finds the dialog or control an event belongs to by climbing the parents. Qt often delivers to an
// inner widget, such as the viewport of an edit box, and the climb leads from there to the control
// that has a handle.
WindowHandle QtWindowSystem::HandleOf(const QObject* object) const {
  for (; object != nullptr; object = object->parent()) {
    const auto* widget = qobject_cast<const QWidget*>(object);
    if (widget == nullptr) continue;
    const WindowHandle handle = HandleFor(widget);
    if (Widget(handle) != nullptr) return handle;
    // Another window (a message box) is not ours; a drop-down list is.
    if (widget->isWindow() && widget->windowType() != Qt::Popup) return 0;
  }
  return 0;
}

// Accepts the handle of the dialog itself or of one of its controls.
QtWindowSystem::Dialog* QtWindowSystem::DialogOf(WindowHandle window) const {
  for (const auto& [handle, dialog] : dialogs_) {
    if (handle == window || dialog->controls.count(window) != 0) {
      return dialog.get();
    }
  }
  return nullptr;
}

// Null for a dialog's own handle too, since just the controls have an entry here.
const ControlLayout* QtWindowSystem::LayoutOf(WindowHandle control) const {
  const Dialog* dialog = DialogOf(control);
  if (dialog == nullptr) return nullptr;
  const auto found = dialog->controls.find(control);
  return found == dialog->controls.end() ? nullptr : found->second;
}

// Builds the widgets unseen, registers them, and then calls the host with WM_INITDIALOG before
// anything is shown, so the host can fill the controls first. Returns 0 for an unknown template,
// and also when the host destroyed the window during its initialisation.
WindowHandle QtWindowSystem::CreateDialogWindow(int templateId,
                                                WindowHandle parent,
                                                DialogHost& host) {
  const auto found = std::find_if(
      layouts_.begin(), layouts_.end(),
      [&](const DialogLayout* layout) { return layout->id == templateId; });
  if (found == layouts_.end()) return 0;
  const DialogLayout& layout = **found;

  // CustomizeWindowHint switches off Qt's default title bar buttons, so the window gets those that
  // the style bits below add.
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
  if (layout.style & WS_SYSMENU) {
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  }
  if (layout.style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  auto* widget = new DialogWidget(*this, flags);
  // setParent replaces the window flags. Passing them again keeps the dialog a window of its own
  // instead of a child drawn inside its owner.
  if (QWidget* owner = Widget(parent)) widget->setParent(owner, flags);
  widget->setWindowTitle(QString::fromUtf8(layout.caption));
  const QFont font = DialogFont(layout);
  widget->setFont(font);
  const DialogBaseUnits units = BaseUnitsOf(font);
  // With base units of 8 and 20, a layout of 200 by 100 units becomes 200 * 8 / 4 = 400 by 100 *
  // 20 / 8 = 250 pixels.
  widget->setFixedSize(DialogUnitsToPixelsX(layout.width, units),
                       DialogUnitsToPixelsY(layout.height, units));

  auto dialog = std::make_unique<Dialog>();
  dialog->layout = &layout;
  dialog->host = &host;
  dialog->widget = widget;
  const WindowHandle handle = HandleFor(widget);
  for (const ControlLayout& control : layout.controls) {
    QWidget* child = nullptr;
    switch (control.controlClass) {
      case ControlClass::kButton: {
        auto* button = new QPushButton(QString::fromUtf8(control.text), widget);
        button->setAutoDefault(false);
        // The low four bits of the style hold the button's type, so they are masked out before the
        // comparison. Enter itself is handled in DialogManagerHandles, which reads the same style.
        button->setDefault((control.style & 0xF) == BS_DEFPUSHBUTTON);
        const int id = control.id;
        QObject::connect(button, &QPushButton::clicked, button,
                         [this, handle, id, button] {
                           // The click is queued, not handled here. A handler that closes the
                           // dialog would otherwise delete the button while its own signal is
                           // still being sent.
                           Queue({handle, WM_COMMAND,
                                  MakeWParam(static_cast<std::uint32_t>(id), BN_CLICKED),
                                  static_cast<LPARAM>(HandleFor(button))});
                         });
        child = button;
        break;
      }
      case ControlClass::kEdit: {
        auto* edit = new QPlainTextEdit(widget);
        edit->setPlainText(EditText(control.text));
        // Multi-line edit boxes of these dialogs scroll sideways rather than
        // wrap; Tab moves on to the next control as in a dialog.
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        edit->setTabChangesFocus(true);
        // A scroll bar named in the style stays visible even when the text fits; without the style
        // bit it appears on demand.
        edit->setVerticalScrollBarPolicy((control.style & WS_VSCROLL)
                                             ? Qt::ScrollBarAlwaysOn
                                             : Qt::ScrollBarAsNeeded);
        edit->setHorizontalScrollBarPolicy((control.style & WS_HSCROLL)
                                               ? Qt::ScrollBarAlwaysOn
                                               : Qt::ScrollBarAsNeeded);
        child = edit;
        break;
      }
      case ControlClass::kComboBox: {
        auto* combo = new QComboBox(widget);
        child = combo;
        break;
      }
      case ControlClass::kStatic: {
        auto* label = new QLabel(QString::fromUtf8(control.text), widget);
        // Otherwise Qt would guess the format and could read a text with angle brackets as markup.
        label->setTextFormat(Qt::PlainText);
        Qt::Alignment alignment =
            (control.style & 0xF) == SS_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
        alignment |= (control.style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
        label->setAlignment(alignment);
        child = label;
        break;
      }
    }
    int height = DialogUnitsToPixelsY(control.height, units);
    // A combo box's height in the layout is that of its open list.
    if (control.controlClass == ControlClass::kComboBox) {
      auto* combo = static_cast<QComboBox*>(child);
      const int itemHeight = std::max(1, combo->fontMetrics().height());
      // The layout's height covers the closed box and the list, so one row is taken off: 200
      // pixels at 20 a row give 10 - 1 = 9 visible items. At least one item stays visible.
      combo->setMaxVisibleItems(std::max(1, height / itemHeight - 1));
      height = combo->sizeHint().height();
    }
    child->setGeometry(DialogUnitsToPixelsX(control.x, units),
                       DialogUnitsToPixelsY(control.y, units),
                       DialogUnitsToPixelsX(control.width, units), height);
    // Without WS_TABSTOP a control takes the focus neither by Tab nor by a click.
    child->setFocusPolicy((control.style & WS_TABSTOP) ? Qt::StrongFocus
                                                      : Qt::NoFocus);
    // A child made visible appears once the dialog is shown. One hidden explicitly here stays
    // hidden when the dialog is shown.
    child->setVisible((control.style & WS_VISIBLE) != 0);
    // The address of the layout's own entry is kept, not a copy, so the layout must outlive the
    // dialog.
    dialog->controls[HandleFor(child)] = &control;
  }
  {
    // Post looks into dialogs_ under the same lock. The lock ends before the host is called,
    // because the host may post a message and this mutex cannot be taken twice by one thread.
    std::lock_guard<std::mutex> lock(liveLock_);
    dialogs_[handle] = std::move(dialog);
  }

  LRESULT result = 0;
  // The dialog has to be in dialogs_ by now: the host finds its controls through DialogItem, which
  // searches there.
  host.HandleDialogMessage(handle, WM_INITDIALOG, 0, 0, &result);
  // The host may have destroyed the dialog in that call. `widget` is then deleted and must not be
  // touched.
  if (dialogs_.count(handle) == 0) return 0;
  if (layout.style & WS_VISIBLE) widget->show();
  // True from WM_INITDIALOG: the first tab stop takes the focus.
  if (result != 0) {
    for (const ControlLayout& control : layout.controls) {
      const WindowHandle item = DialogItem(handle, control.id);
      QWidget* child = Widget(item);
      // Disabled tab stops are passed over, since they cannot take the focus. The controls are in
      // tab order, so the first match is the right one.
      if ((control.style & WS_TABSTOP) && child != nullptr && child->isEnabled()) {
        child->setFocus(Qt::OtherFocusReason);
        break;
      }
    }
  }
  return handle;
}

// Gives the bytes a resource would hold, so CDialog parses one format and needs no path of its own
// for Qt. Empty for an unknown template.
std::vector<std::uint8_t> QtWindowSystem::DialogInitData(int templateId) {
  for (const DialogLayout* layout : layouts_) {
    if (layout->id == templateId) return DialogInitDataOf(*layout);
  }
  return {};
}

// Takes the entry out of dialogs_ first, so that Post refuses the window from then on, then clears
// its queued messages and deletes the widget. An unknown window is left alone.
void QtWindowSystem::DestroyWindow(WindowHandle window) {
  std::unique_ptr<Dialog> dialog;
  {
    std::lock_guard<std::mutex> lock(liveLock_);
    const auto found = dialogs_.find(window);
    if (found == dialogs_.end()) return;
    dialog = std::move(found->second);
    dialogs_.erase(found);
  }
  // A later widget may get the same address and would then receive these old messages.
  std::erase_if(queue_, [&](const Message& message) {
    return message.window == window || dialog->controls.count(message.window);
  });
  // Deleted outside the lock, since this can run other code. The child controls and the menu
  // actions go with the widget.
  delete dialog->widget;
}

WindowHandle QtWindowSystem::DialogItem(WindowHandle dialog, int id) {
  const auto found = dialogs_.find(dialog);
  if (found == dialogs_.end()) return 0;
  for (const auto& [handle, control] : found->second->controls) {
    // Ids should be unique where this is used: among controls that share one, the lowest address
    // wins, not the layout's order.
    if (control->id == id) return handle;
  }
  return 0;
}

void QtWindowSystem::Show(WindowHandle window, bool show) {
  if (QWidget* widget = Widget(window)) widget->setVisible(show);
}

bool QtWindowSystem::IsVisible(WindowHandle window) {
  QWidget* widget = Widget(window);
  return widget != nullptr && widget->isVisible();
}

bool QtWindowSystem::IsMinimized(WindowHandle window) {
  QWidget* widget = Widget(window);
  return widget != nullptr && widget->isMinimized();
}

void QtWindowSystem::Enable(WindowHandle window, bool enable) {
  if (QWidget* widget = Widget(window)) widget->setEnabled(enable);
}

// Picks the text by the widget's kind: a window's caption, an edit box's contents with CR LF line
// ends, a button's or label's text, or a combo box's current item. Unknown handles give an empty
// text.
std::string QtWindowSystem::Text(WindowHandle window) {
  QWidget* widget = Widget(window);
  if (widget == nullptr) return {};
  // Tested first, because a dialog's own text is its caption.
  if (widget->isWindow()) return widget->windowTitle().toStdString();
  if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
    return WithCrLf(edit->toPlainText());
  }
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    return button->text().toStdString();
  }
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    return label->text().toStdString();
  }
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    return combo->currentText().toStdString();
  }
  return {};
}

void QtWindowSystem::SetText(WindowHandle window, std::string_view text) {
  QWidget* widget = Widget(window);
  if (widget == nullptr) return;
  if (widget->isWindow()) {
    widget->setWindowTitle(FromUtf8(text));
  } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
    edit->setPlainText(EditText(text));
  } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
    button->setText(FromUtf8(text));
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(FromUtf8(text));
  }
}

int QtWindowSystem::TextLength(WindowHandle window) {
  // In the edit box's own positions: one per character and line end.
  if (auto* edit = qobject_cast<QPlainTextEdit*>(Widget(window))) {
    // characterCount includes the end mark of the last line, hence the 1 taken off. For the lines
    // "a" and "b" it is 4 - 1 = 3, while Text returns 4 characters because of the CR LF.
    return edit->document()->characterCount() - 1;
  }
  // Counts UTF-16 units, not the UTF-8 bytes that Text returns.
  return static_cast<int>(QString::fromStdString(Text(window)).size());
}

WindowHandle QtWindowSystem::FocusedWindow() {
  for (const auto& [handle, dialog] : dialogs_) {
    if (QWidget* focus = dialog->widget->focusWidget()) {
      // Qt remembers a window's focus widget while the window is inactive. It counts if it really
      // has the focus, or if its dialog is not the active window and would give it the focus on
      // return.
      if (focus->hasFocus() || !dialog->widget->isActiveWindow()) {
        // The focus may sit on an inner widget, so it is traced to the control with a handle.
        return HandleOf(focus);
      }
    }
  }
  return 0;
}

void QtWindowSystem::SetFocus(WindowHandle window) {
  if (QWidget* widget = Widget(window)) widget->setFocus(Qt::OtherFocusReason);
}

Rect QtWindowSystem::ClientRect(WindowHandle window) {
  QWidget* widget = Widget(window);
  if (widget == nullptr) return {};
  return {0, 0, widget->width(), widget->height()};
}

// Answers a message at once, without the queue. A dialog's host is asked first and a few defaults
// follow; for controls, just the messages listed here have an effect. The rest give 0, on which
// CDialog::OpenListTakesKey relies when it asks an edit box or a button whether its list is open.
LRESULT QtWindowSystem::Send(WindowHandle window, std::uint32_t message,
                             WPARAM wParam, LPARAM lParam) {
  if (dialogs_.count(window) != 0) {
    LRESULT result = 0;
    if (DeliverToHost(window, message, wParam, lParam, &result)) return result;
    QWidget* widget = Widget(window);
    switch (message) {
      case WM_SETICON: {
        // An icon handle is the resource id itself, as LoadIconResource returns it, so lParam can
        // be looked up directly.
        const auto found = icons_.find(static_cast<int>(lParam));
        // One icon serves both sizes: Qt picks the size it draws.
        if (found != icons_.end()) widget->setWindowIcon(found->second);
        return 0;
      }
      case WM_ICONERASEBKGND:
        return 1;
      default:
        return 0;
    }
  }
  QWidget* widget = Widget(window);
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    switch (message) {
      case CB_GETCURSEL:
        return combo->currentIndex();
      case CB_SETCURSEL: {
        // Converted through the signed type so that -1, which arrives as a huge unsigned WPARAM,
        // becomes -1 again.
        const auto index = static_cast<int>(static_cast<std::intptr_t>(wParam));
        if (index >= 0 && index < combo->count()) {
          combo->setCurrentIndex(index);
          return index;
        }
        // An index outside the list clears the selection. That includes a deliberate -1, which
        // also reports CB_ERR, as on Windows.
        combo->setCurrentIndex(-1);
        return CB_ERR;
      }
      case CB_GETDROPPEDSTATE:
        return combo->view()->isVisible() ? 1 : 0;
      default:
        return 0;
    }
  }
  if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
    switch (message) {
      case EM_SETSEL: {
        const int length = TextLength(window);
        const auto clampTo = [&](std::intptr_t at) {
          // A negative position means the end and larger ones are cut to it: with a length of 5,
          // both -1 and 9 give 5. A selection from 0 to -1 thus covers the whole text.
          return at < 0 ? length : static_cast<int>(std::min<std::intptr_t>(at, length));
        };
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(clampTo(static_cast<std::intptr_t>(wParam)));
        // KeepAnchor leaves the other end at wParam, so the text between the two becomes the
        // selection.
        cursor.setPosition(clampTo(lParam), QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
        return 0;
      }
      case EM_SCROLLCARET:
        edit->ensureCursorVisible();
        return 1;
      case EM_GETLINECOUNT:
        // Lines do not wrap in these boxes, so a block is a line. An empty box has one.
        return edit->document()->blockCount();
      case EM_LINESCROLL: {
        // The vertical scroll bar of a plain text edit counts lines.
        QScrollBar* bar = edit->verticalScrollBar();
        // Positive values scroll towards the end; the scroll bar limits the result to its own
        // range.
        bar->setValue(bar->value() + static_cast<int>(lParam));
        return 1;
      }
      default:
        return 0;
    }
  }
  return 0;
}

bool QtWindowSystem::Post(WindowHandle window, std::uint32_t message,
                          WPARAM wParam, LPARAM lParam) {
  // Under the lock, so that the dialog cannot be destroyed in between; Qt
  // drops the events of a widget that is deleted later.
  std::lock_guard<std::mutex> lock(liveLock_);
  // Takes dialog handles, not those of controls. False tells the caller that the dialog is gone
  // and the message will not arrive.
  const auto found = dialogs_.find(window);
  if (found == dialogs_.end()) return false;
  // postEvent may be called from another thread; it takes ownership of the event and delivers it
  // on the widget's thread.
  QCoreApplication::postEvent(
      found->second->widget,
      new PostedMessageEvent({window, message, wParam, lParam}));
  return true;
}

std::unique_ptr<NoticeTarget> QtWindowSystem::NoticeTargetFor(
    WindowHandle window) {
  return PostingNoticeTarget(*this, window);
}

int QtWindowSystem::InsertListText(WindowHandle comboBox, int index,
                                   std::string_view text) {
  auto* combo = qobject_cast<QComboBox*>(Widget(comboBox));
  if (combo == nullptr || index > combo->count()) return CB_ERR;
  // A negative index appends.
  if (index < 0) index = combo->count();
  // Inserting into an empty list must not select the item, as on Windows.
  const int selected = combo->currentIndex();
  combo->insertItem(index, FromUtf8(text));
  // The same item stays selected: with item 2 selected, an insertion at 1 moves the selection to
  // 3, one at 3 leaves it at 2, and no selection stays none.
  combo->setCurrentIndex(selected < 0 ? -1 : (selected >= index ? selected + 1 : selected));
  return index;
}

int QtWindowSystem::AddListText(WindowHandle comboBox, std::string_view text) {
  return InsertListText(comboBox, -1, text);
}

void QtWindowSystem::ReplaceSelection(WindowHandle edit, std::string_view text,
                                      bool canUndo) {
  auto* box = qobject_cast<QPlainTextEdit*>(Widget(edit));
  if (box == nullptr) return;
  QTextCursor cursor = box->textCursor();
  // Switching undo off also empties the undo history, so earlier edits cannot be undone afterwards
  // either.
  if (!canUndo) box->document()->setUndoRedoEnabled(false);
  // insertText replaces whatever the cursor has selected; without a selection it inserts at the
  // caret.
  cursor.insertText(EditText(text));
  if (!canUndo) box->document()->setUndoRedoEnabled(true);
  // textCursor() returned a copy, so the moved caret has to be handed back to the box.
  box->setTextCursor(cursor);
}

bool QtWindowSystem::WaitForEvents() {
  // Blocks until Qt has something to do, which lets the dialog rest without using processor time.
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return true;
}

bool QtWindowSystem::NextMessage(Message* message) {
  while (queue_.empty()) {
    // One round of events may be painting alone and leave the queue empty, hence the loop.
    if (!WaitForEvents()) return false;
  }
  *message = queue_.front();
  queue_.pop_front();
  // Keys queued before this one have been dispatched or swallowed; those
  // after it are still waiting in the queue.
  if (message->message == WM_KEYDOWN) {
    // For keys, `time` is the serial number from TakeKey. Handing out key 7 drops the copies of 5
    // and 6 and keeps 7 for Dispatch.
    std::erase_if(heldKeys_,
                  [&](const auto& held) { return held.first < message->time; });
  }
  return true;
}

// Gives Enter and Escape their dialog meaning and reports true when it used the key, which then
// does not reach the control. Tab and all other keys return false; Dispatch replays them and Qt
// moves the focus or types the character.
bool QtWindowSystem::DialogManagerHandles(WindowHandle dialog,
                                          const Message& message) {
  Dialog* owner = DialogOf(message.window);
  // A key meant for a control of another dialog is not this dialog's to interpret.
  if (owner == nullptr || HandleFor(owner->widget) != dialog ||
      message.message != WM_KEYDOWN) {
    return false;
  }
  if (message.wParam == VK_ESCAPE) {
    SendCommand(dialog, IDCANCEL, 0);
    return true;
  }
  if (message.wParam == VK_RETURN) {
    // Enter presses the button that has the focus, else the default button
    // (IDOK when there is none).
    const ControlLayout* control = LayoutOf(message.window);
    int id = IDOK;
    if (control != nullptr && control->controlClass == ControlClass::kButton) {
      id = control->id;
    } else {
      for (const ControlLayout& each : owner->layout->controls) {
        // The default button is read from the layout. If several carry the style, the last one
        // counts.
        if (each.controlClass == ControlClass::kButton &&
            (each.style & 0xF) == BS_DEFPUSHBUTTON) {
          id = each.id;
        }
      }
    }
    const WindowHandle button = DialogItem(dialog, id);
    // A disabled button swallows Enter without a command. If no button has the id, the command is
    // still sent, so IDOK reaches the dialog even without an OK button.
    if (button == 0 || Widget(button)->isEnabled()) SendCommand(dialog, id, button);
    return true;
  }
  return false;
}

// Delivers a message from the queue. A key goes back to the Qt widget it was taken from, in the
// two steps in which Qt sends keys; anything else goes to the dialog's host.
void QtWindowSystem::Dispatch(const Message& message) {
  if (message.message == WM_KEYDOWN) {
    const auto held = heldKeys_.find(message.time);
    // The copy may have been dropped, or its receiver deleted, while the key waited. The key is
    // then forgotten.
    if (held == heldKeys_.end() || held->second->receiver.isNull()) return;
    const QKeyEvent& key = *held->second->event;
    QKeyEvent offer(QEvent::ShortcutOverride, key.key(), key.modifiers(),
                    key.text(), key.isAutoRepeat(),
                    static_cast<quint16>(key.count()));
    // Qt events start out accepted. A widget claims a shortcut by accepting it, so the offer has
    // to begin as ignored.
    offer.ignore();
    replayingKey_ = true;
    // The receiver may be deleted while handling the offer, so its pointer is tested again before
    // the press is sent.
    QCoreApplication::sendEvent(held->second->receiver, &offer);
    // Our dialogs have no shortcuts: the press follows whatever the offer
    // said, as Qt delivers it when no shortcut matches.
    if (!held->second->receiver.isNull()) {
      QCoreApplication::sendEvent(held->second->receiver, held->second->event.get());
    }
    replayingKey_ = false;
    return;
  }
  // The dialog may have closed since the message was queued.
  if (dialogs_.count(message.window) == 0) return;
  LRESULT result = 0;
  if (!DeliverToHost(message.window, message.message, message.wParam,
                     message.lParam, &result) &&
      message.message == WM_CLOSE) {
    // The close box: the dialog's cancel, as the default dialog procedure.
    SendCommand(message.window, IDCANCEL, 0);
  }
}

// Runs Qt's own event loop until the box is closed. Keys for the box pass KeyRouter, since the box
// has no handle here, while messages for our dialogs wait in queue_.
int QtWindowSystem::ShowMessageBox(WindowHandle owner, std::string_view text,
                                   std::string_view caption,
                                   std::uint32_t type) {
  QMessageBox box(Widget(owner));
  box.setWindowTitle(FromUtf8(caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(FromUtf8(text));
  if (type & MB_ICONERROR) {
    box.setIcon(QMessageBox::Critical);
  } else if (type & MB_ICONINFORMATION) {
    box.setIcon(QMessageBox::Information);
  }
  QPushButton* yes = nullptr;
  QPushButton* no = nullptr;
  // The low four bits of the type choose the buttons. Sets other than yes/no are shown with a
  // single OK.
  if ((type & 0xF) == MB_YESNO) {
    yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
    no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
  } else {
    box.setDefaultButton(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
  }
  box.exec();
  // `yes` is set in a yes/no box and null otherwise, so it also tells which kind of answer is due.
  if (yes != nullptr) return box.clickedButton() == no ? IDNO : IDYES;
  return IDOK;
}

IconHandle QtWindowSystem::LoadIconResource(int id) {
  // The id serves as the handle, so there is nothing to release later; 0 means no such icon.
  return icons_.count(id) != 0 ? static_cast<IconHandle>(id) : 0;
}

int QtWindowSystem::SystemMetric(int index) {
  return index == SM_CXICON || index == SM_CYICON ? 32 : 0;
}

PaintSession QtWindowSystem::BeginPaint(WindowHandle window) {
  Dialog* dialog = DialogOf(window);
  // Qt allows one active painter on a widget. A second BeginPaint before EndPaint therefore gets
  // an empty session.
  if (dialog == nullptr || dialog->painter != nullptr) return {};
  dialog->painter = new QPainter(dialog->widget);
  return {reinterpret_cast<DeviceContextHandle>(dialog->painter), 0};
}

void QtWindowSystem::EndPaint(WindowHandle window, const PaintSession& paint) {
  Dialog* dialog = DialogOf(window);
  // An empty session ends nothing, so a refused inner BeginPaint cannot close the painter of the
  // outer one.
  if (dialog == nullptr || paint.deviceContext == 0) return;
  // Deleting the painter finishes the drawing, which must happen before paintEvent returns.
  delete dialog->painter;
  dialog->painter = nullptr;
}

void QtWindowSystem::DrawIcon(DeviceContextHandle deviceContext, int x, int y,
                              IconHandle icon) {
  const auto found = icons_.find(static_cast<int>(icon));
  if (deviceContext == 0 || found == icons_.end()) return;
  const int size = SystemMetric(SM_CXICON);
  // The device context is the QPainter from BeginPaint, so it is valid until EndPaint.
  found->second.paint(reinterpret_cast<QPainter*>(deviceContext), x, y, size, size);
}

// Offers the item in the dialog's right-click menu, in place of the system menu. Choosing it
// queues WM_SYSCOMMAND with the command's id, so the host handles it like any other message.
bool QtWindowSystem::AddSystemMenuItem(WindowHandle window, int commandId,
                                       std::string_view text) {
  Dialog* dialog = DialogOf(window);
  if (dialog == nullptr) return false;
  auto* action = new QAction(FromUtf8(text), dialog->widget);
  QObject::connect(action, &QAction::triggered, [this, window, commandId] {
    Queue({window, WM_SYSCOMMAND, static_cast<WPARAM>(commandId), 0});
  });
  dialog->widget->setContextMenuPolicy(Qt::ActionsContextMenu);
  dialog->widget->addAction(action);
  // An edit box takes right clicks itself: its menu gets the items too.
  for (QPlainTextEdit* edit : dialog->widget->findChildren<QPlainTextEdit*>()) {
    // An earlier call has already connected this box. A second connection would open two menus at
    // one click.
    if (edit->contextMenuPolicy() == Qt::CustomContextMenu) continue;
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(edit, &QWidget::customContextMenuRequested, edit,
                     [this, edit](const QPoint& at) {
                       // Built anew for each click, so it reflects the current selection and the
                       // items' enabled state; it deletes itself when closed.
                       QMenu* menu = EditContextMenu(edit);
                       menu->setAttribute(Qt::WA_DeleteOnClose);
                       // Qt gives the position in a scroll area relative to its viewport, not to
                       // the whole widget. popup returns at once and leaves the modal loop
                       // running.
                       menu->popup(edit->viewport()->mapToGlobal(at));
                     });
  }
  // EnableSystemMenuItem finds the action again through this map.
  dialog->menuItems[commandId] = action;
  return true;
}

void QtWindowSystem::EnableSystemMenuItem(WindowHandle window, int commandId,
                                          bool enable) {
  if (QAction* action = SystemMenuAction(window, commandId)) {
    action->setEnabled(enable);
  }
}

bool UseJapaneseQtTexts() {
  // Loads the translation on the first call and returns that outcome on later ones. The
  // application must exist by then: it owns the translator and looks for texts in it.
  static QTranslator* const texts = [] {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
      delete translator;
      return static_cast<QTranslator*>(nullptr);
    }
    return translator;
  }();
  return texts != nullptr;
}

// Extends the edit box's standard menu with the dialog's own items. The caller owns the menu; the
// items stay the dialog widget's, so deleting the menu leaves them intact.
QMenu* QtWindowSystem::EditContextMenu(QWidget* widget) const {
  auto* edit = qobject_cast<QPlainTextEdit*>(widget);
  QMenu* menu = edit != nullptr ? edit->createStandardContextMenu() : new QMenu;
  const QList<QAction*> items = widget->window()->actions();
  if (!items.isEmpty()) {
    menu->addSeparator();
    menu->addActions(items);
  }
  return menu;
}

QAction* QtWindowSystem::SystemMenuAction(WindowHandle window,
                                          int commandId) const {
  Dialog* dialog = DialogOf(window);
  if (dialog == nullptr) return nullptr;
  const auto found = dialog->menuItems.find(commandId);
  return found == dialog->menuItems.end() ? nullptr : found->second;
}

std::string QtWindowSystem::AskSaveFileName(WindowHandle owner,
                                            std::string_view title,
                                            std::string_view suggestedName,
                                            std::string_view typeName,
                                            std::string_view extension) {
  QFileDialog dialog(Widget(owner), FromUtf8(title));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // A type name "Text" with the extension "txt" gives the filter "Text (*.txt)".
  dialog.setNameFilter(FromUtf8(typeName) + QStringLiteral(" (*.") +
                       FromUtf8(extension) + QStringLiteral(")"));
  // Appended when the user types a name without an extension.
  dialog.setDefaultSuffix(FromUtf8(extension));
  dialog.selectFile(FromUtf8(suggestedName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    // An empty path means that the user cancelled.
    return "";
  }
  return dialog.selectedFiles().front().toStdString();
}

bool QtWindowSystem::OpenWithDesktop(std::string_view path) {
  // fromLocalFile escapes characters such as # that would have a meaning in a URL.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(FromUtf8(path)));
}

// The owner is not used: in Qt the clipboard belongs to the application, not to a window.
bool QtWindowSystem::PutTextOnClipboard(WindowHandle, std::string_view text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  // Qt offers it as UTF-8 text (and as the X11 string types).
  clipboard->setText(FromUtf8(text));
  return true;
}

// _Exit ends the process without running destructors or exit handlers and without a promise to
// flush open streams.
void QtWindowSystem::EndProcessNow(int exitCode) { std::_Exit(exitCode); }

void QtWindowSystem::Queue(const Message& message) { queue_.push_back(message); }

// Takes a key press out of Qt's hands: a copy goes to heldKeys_, a WM_KEYDOWN to the queue, and
// one serial number links the two. True makes the filter swallow the original; false leaves a key
// that is not ours to Qt.
bool QtWindowSystem::TakeKey(QObject* receiver, const QKeyEvent& key) {
  const WindowHandle window = HandleOf(receiver);
  if (window == 0) return false;
  const std::uint32_t serial = nextKeySerial_++;
  auto held = std::make_unique<HeldKey>();
  held->receiver = receiver;
  held->event = std::make_unique<QKeyEvent>(key.type(), key.key(), key.modifiers(),
                                            key.text(), key.isAutoRepeat(),
                                            static_cast<quint16>(key.count()));
  heldKeys_[serial] = std::move(held);
  // The serial number travels in the message's time field, where NextMessage and Dispatch read it.
  Message message{window, WM_KEYDOWN, VirtualKey(key.key()), 0, serial};
  Queue(message);
  return true;
}

// Calls the host directly. False means that it did not handle the message or that the dialog is no
// longer open.
bool QtWindowSystem::DeliverToHost(WindowHandle dialog, std::uint32_t message,
                                   WPARAM wParam, LPARAM lParam,
                                   LRESULT* result) {
  const auto found = dialogs_.find(dialog);
  if (found == dialogs_.end()) return false;
  return found->second->host->HandleDialogMessage(dialog, message, wParam,
                                                  lParam, result);
}

// Sends the command at once, in the form of a button click, so that the OnCommand rows for
// BN_CLICKED match a key or the close box too.
void QtWindowSystem::SendCommand(WindowHandle dialog, int id, WindowHandle from) {
  LRESULT result = 0;
  DeliverToHost(dialog, WM_COMMAND,
                MakeWParam(static_cast<std::uint32_t>(id), BN_CLICKED),
                static_cast<LPARAM>(from), &result);
}

}  // namespace qv::ui
