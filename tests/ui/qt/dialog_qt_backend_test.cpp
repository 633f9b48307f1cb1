// The dialogs on the Qt backend, with Qt's offscreen platform: the real
// widgets, clicks and keys through QTest, a run on a simulated drive. Only
// the message boxes answer from a script, and the test's steps run whenever
// the dialog's queue has run dry.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "estimate/estimation_context.h"
#include "platform/forwarding_platform.h"
#include "platform/version.h"
#include "tests/support/platform_override.h"
#include "ui/drive_source/drive_source.h"
#include "ui/exception_dialog/exception_dlg.h"
#include "ui/framework/dialog_units.h"
#include "ui/framework/qt/qt_window_system.h"
#include "ui/main_dialog/dialog_layouts.h"
#include "ui/main_dialog/main_dlg.h"
#include "ui/main_dialog/resource_ids.h"
#include "ui/resources/program_icon_qt.h"

namespace qv {
namespace {

using namespace ui;

// Steps return true when done; one that returns false is asked again after
// the next events, for at most ten seconds.
class ScriptedQtWindows final : public QtWindowSystem {
 public:
  ScriptedQtWindows(std::span<const DialogLayout* const> layouts,
                    const std::map<int, QIcon>& icons)
      : QtWindowSystem(layouts, icons) {}

  // WaitForEvents asks the front step and removes it after it has returned true, so a step sees
  // the effects of the ones before it.
  std::deque<std::function<bool()>> steps;
  std::deque<int> answers;
  std::vector<std::string> boxes;
  WindowHandle dialog = 0;

  WindowHandle CreateDialogWindow(int templateId, WindowHandle parent,
                                  DialogHost& host) override {
    // The handle is stored after the base call has returned, so code that runs during the creation
    // still sees the previous value.
    dialog = QtWindowSystem::CreateDialogWindow(templateId, parent, host);
    return dialog;
  }
  int ShowMessageBox(WindowHandle, std::string_view text, std::string_view,
                     std::uint32_t) override {
    // Recorded before the answer is looked up, so a box that no test expected appears in the list
    // too.
    boxes.emplace_back(text);
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected message box: " << text;
      return IDCANCEL;
    }
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // The save dialog answers from this list; the desktop records what it
  // was asked to open.
  std::deque<std::string> saveAnswers;
  std::vector<std::string> opened;
  std::string AskSaveFileName(WindowHandle, std::string_view, std::string_view,
                              std::string_view, std::string_view) override {
    if (saveAnswers.empty()) {
      ADD_FAILURE() << "unexpected save dialog";
      return "";
    }
    std::string answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
  }
  bool OpenWithDesktop(std::string_view path) override {
    opened.emplace_back(path);
    return true;
  }
  // T must be the widget's class or a base of it; for another class qobject_cast gives null.
  template <typename T>
  T* Control(int id) {
    return qobject_cast<T*>(Widget(DialogItem(dialog, id)));
  }

 protected:
  // Drives the modal loop: true means go on, false that nothing more will come, which ends DoModal
  // with -1. Qt's events go first, for at most 20 ms, and if they queued a message it is handled
  // before any step is asked. A step thus starts with the queue empty.
  bool WaitForEvents() override {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!QueueEmpty()) return true;
    if (steps.empty()) return false;
    // The clock starts when a step is first asked and is invalidated when that step is done, so
    // the ten seconds count for each step anew.
    if (!stepClock_.isValid()) stepClock_.start();
    if (steps.front()()) {
      steps.pop_front();
      stepClock_.invalidate();
    } else if (stepClock_.elapsed() > 10000) {
      ADD_FAILURE() << "a step waited in vain";
      // Later steps build on the one that failed, so they are dropped. The next call that finds
      // the queue empty then returns false and the dialog ends instead of hanging.
      steps.clear();
    }
    return true;
  }

 private:
  QElapsedTimer stepClock_;
};

// The user may not open the drives, as a user without rights.
class WithoutRights : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;
  bool UserMayOpenDrives() override { return false; }
};

class QtDialogTest : public ::testing::Test {
 protected:
  // Declared before windows, which takes it in its constructor; members are built in the order of
  // their declaration.
  std::map<int, QIcon> icons{{IDR_MAINFRAME, ProgramQIcon()}};
  ScriptedQtWindows windows{ProgramDialogLayouts(), icons};
  std::string error;
  // The test program's own version, read before the simulated drive stands
  // in for the machine.
  std::string version = GetVersionString();
  std::unique_ptr<Platform> drive = SimulatedDriveFrom("7200", true, RealFileSystem(), nullptr, &error);
  // Refers to *drive, so it has to stand after it: it is built later and destroyed earlier than
  // the drive.
  PlatformOverride platformOverride{*drive};

  void SetUp() override { UseWindowSystem(&windows); }
  // Takes the pointer back before the fixture, which owns windows, is destroyed.
  void TearDown() override { UseWindowSystem(nullptr); }

  // Queues a step that runs once. An ASSERT that fails inside it leaves just the step's lambda:
  // the step still counts as done and the following ones run.
  void Do(std::function<void()> step) {
    windows.steps.push_back([step] {
      step();
      return true;
    });
  }
  // Queues a condition that is asked again and again until it holds, so it should have no side
  // effects.
  void Until(std::function<bool()> condition) {
    windows.steps.push_back(std::move(condition));
  }
  QWidget* Widget(WindowHandle window) { return windows.Widget(window); }
  WindowHandle DialogItem(WindowHandle dialog, int id) {
    return windows.DialogItem(dialog, id);
  }
  QPlainTextEdit* Log() { return windows.Control<QPlainTextEdit>(IDC_LOG); }
  QPushButton* Button(int id) { return windows.Control<QPushButton>(id); }
  QComboBox* Combo(int id) { return windows.Control<QComboBox>(id); }
  void Click(int id) { QTest::mouseClick(Button(id), Qt::LeftButton); }
  static std::string Clipboard() {
    return QGuiApplication::clipboard()->text().toStdString();
  }
  // Start is disabled while a run goes on. Queue this after the step that clicks Start: the queue
  // is worked off between steps, so the click has taken effect before the button is first looked
  // at.
  void WaitForRunEnd() {
    Until([this] { return Button(IDC_START)->isEnabled(); });
  }
};

TEST_F(QtDialogTest, OpensLaidOutInDialogUnitsWithTheDriveTheViewChoiceAndHelp) {
  CMainDlg dialog;
  Do([&] {
    QWidget* window = Widget(windows.dialog);
    EXPECT_EQ(window->windowTitle().toStdString(), "Quenvarix version " + version);
    // The expected pixels come from the font the window really has, so the test does not depend on
    // the size of the installed font.
    const QFontMetrics metrics(window->font());
    const DialogBaseUnits units = BaseUnitsFromFont(
        metrics.horizontalAdvance(QString::fromLatin1(kAverageWidthSample)),
        metrics.height());
    EXPECT_EQ(window->width(), DialogUnitsToPixelsX(412, units));
    EXPECT_EQ(window->height(), DialogUnitsToPixelsY(271, units));
    // In dialog units the log leaves the same margin on the right, 412 - 7 - 398 = 7, as at the
    // bottom, 271 - 42 - 222 = 7.
    EXPECT_EQ(Log()->geometry(),
              QRect(DialogUnitsToPixelsX(7, units), DialogUnitsToPixelsY(42, units),
                    DialogUnitsToPixelsX(398, units),
                    DialogUnitsToPixelsY(222, units)));
    EXPECT_TRUE(window->font().family().contains("CJK"));

    ASSERT_EQ(Combo(IDC_DRIVE_LIST)->count(), 1);
    EXPECT_EQ(Combo(IDC_DRIVE_LIST)->itemText(0).toStdString(),
              " 1 : QVSIM DT7200-500G SIM72D0004 (simulated)");
    EXPECT_EQ(Combo(IDC_VIEW_CHOICE)->currentText().toStdString(), "結果のみ");
    EXPECT_EQ(Combo(IDC_VIEW_CHOICE)->count(), 2);
    // rfind from position 0 can match at the very start alone, so a result of 0 means that the log
    // begins with this text.
    EXPECT_EQ(Log()->toPlainText().toStdString().rfind(
                  " ===== Quenvarix HDDの回転数を推定する version " + version +
                      " ===== \n",
                  0),
              0u);
    EXPECT_TRUE(Button(IDC_START)->isEnabled());
    EXPECT_TRUE(Combo(IDC_DRIVE_LIST)->hasFocus());
    EXPECT_TRUE(windows.boxes.empty());
  });
  // No step closes the dialog; it ends because the script has run out, hence -1.
  EXPECT_EQ(dialog.DoModal(), -1);
}

TEST_F(QtDialogTest, AClickedRunEndsWithItsReportAndTheFocusBackOnStart) {
  CMainDlg dialog;
  // A known text, so that the second step can tell that Copy without a result left the clipboard
  // alone.
  QGuiApplication::clipboard()->setText(QStringLiteral("ユーザーの文"));
  Do([&] { Click(IDC_COPY); });  // nothing to copy yet
  Do([&] {
    EXPECT_EQ(Clipboard(), "ユーザーの文");
    Click(IDC_START);
  });
  WaitForRunEnd();
  Do([&] {
    const std::string log = Log()->toPlainText().toStdString();
    EXPECT_NE(log.find("回転数(推定)　　　　　：　7200 rpm\n"), std::string::npos);
    // The heading shown on opening is no longer in the log once a run has ended.
    EXPECT_EQ(log.find("Quenvarix HDDの回転数"), std::string::npos);
    // The box ends on the last line the run wrote.
    EXPECT_EQ(Log()->verticalScrollBar()->value(),
              Log()->verticalScrollBar()->maximum());
    EXPECT_TRUE(Combo(IDC_DRIVE_LIST)->isEnabled());
    // A disabled button cannot keep the focus, so Start must have been given it again after the
    // run.
    EXPECT_TRUE(Button(IDC_START)->hasFocus());
    Click(IDC_COPY);
  });
  Do([&] {
    EXPECT_EQ(Clipboard().rfind("====== Quenvarix v" + version + " === 結果レポート", 0), 0u);
    // The clipboard has CR LF line ends, while the text read from the edit box above has plain LF.
    EXPECT_NE(Clipboard().find("7200 rpm\r\n"), std::string::npos);
    // The second opinion follows the report in what Copy gives.
    EXPECT_NE(Clipboard().find("判定　　　　　　　　　：　一致"), std::string::npos);
    // Entry 0 is the result alone. With entry 1 Copy gives the progress first, then the report and
    // the check.
    Combo(IDC_VIEW_CHOICE)->setCurrentIndex(1);
    Click(IDC_COPY);
  });
  Do([&] {
    EXPECT_EQ(Clipboard().rfind("-↓-途中経過", 0), 0u);
    EXPECT_NE(Clipboard().find("結果レポート"), std::string::npos);
    EXPECT_NE(Clipboard().find("検算(回転周期と自己申告)"), std::string::npos);
  });
  dialog.DoModal();
}

TEST_F(QtDialogTest, TheWindowMenuSavesTheLastRunsPictureAndOpensIt) {
  const std::string path = testing::TempDir() + "quenvarix_qt_picture.svg";
  // A picture left by an earlier run must not pass for the one this test saves.
  std::remove(path.c_str());
  windows.saveAnswers = {path};
  CMainDlg dialog;
  // Kept outside the steps because the first one finds the action and a later one triggers it.
  QAction* item = nullptr;
  Do([&] {
    item = windows.SystemMenuAction(windows.dialog, IDM_SAVE_PICTURE);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Widget(windows.dialog)->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_NE(item->text().toStdString().find("結果の図"), std::string::npos);
    EXPECT_FALSE(item->isEnabled());  // no finished run yet
    Click(IDC_START);
  });
  WaitForRunEnd();
  Do([&] {
    // Triggering a disabled action does nothing, and the wait below would then run into its time
    // limit.
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
  });
  // The program asks the desktop to open the picture after saving it, so a recorded path means the
  // file can be read.
  Until([&] { return !windows.opened.empty(); });
  Do([&] {
    EXPECT_EQ(windows.opened, std::vector<std::string>{path});
    std::ifstream in(path, std::ios::binary);
    const std::string svg(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("回転数(推定)：7200 rpm"), std::string::npos);
    EXPECT_NE(svg.find("id=\"rhythm-outer\""), std::string::npos);
  });
  dialog.DoModal();
  std::remove(path.c_str());
}

TEST_F(QtDialogTest, TheWindowMenuProfilesTheSurfaceWithItsProgressInTheLog) {
  const std::string path = testing::TempDir() + "quenvarix_qt_surface.svg";
  std::remove(path.c_str());
  windows.saveAnswers = {path};
  CMainDlg dialog;
  QAction* item = nullptr;
  Do([&] {
    item = windows.SystemMenuAction(windows.dialog, IDM_SURFACE_PICTURE);
    ASSERT_NE(item, nullptr);
    EXPECT_NE(item->text().toStdString().find("表面の図"), std::string::npos);
    // Unlike the picture of a run, this item can be used before any run has finished.
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
  });
  Until([&] { return !windows.opened.empty(); });
  Do([&] {
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(Button(IDC_START)->isEnabled());
    const std::string log = Log()->toPlainText().toStdString();
    EXPECT_NE(log.find("-↓-途中経過(表面)"), std::string::npos);
    EXPECT_NE(log.find("進捗 100%"), std::string::npos);
    EXPECT_NE(log.find("====== 表面の様子"), std::string::npos);
    EXPECT_EQ(windows.opened, std::vector<std::string>{path});
    std::ifstream in(path, std::ios::binary);
    const std::string svg(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(svg.find("表面の図"), std::string::npos);
    EXPECT_NE(svg.find("id=\"seek-curve\""), std::string::npos);
  });
  dialog.DoModal();
  std::remove(path.c_str());
}

// A right click on the log, most of the window, offers the edit box's own
// items in Japanese and the window's menu below them.
TEST_F(QtDialogTest, TheLogsMenuHasTheWindowsItemsAndQtsTextsInJapanese) {
  // False when the Japanese texts could not be put in use; the check of the first item's text is
  // then skipped.
  const bool japanese = UseJapaneseQtTexts();
  CMainDlg dialog;
  Do([&] {
    EXPECT_EQ(Log()->contextMenuPolicy(), Qt::CustomContextMenu);
    // The caller owns the menu and deletes it here.
    std::unique_ptr<QMenu> menu(windows.EditContextMenu(Log()));
    std::vector<std::string> texts;
    for (const QAction* action : menu->actions()) {
      texts.push_back(action->text().toStdString());
    }
    ASSERT_GE(texts.size(), 2u);
    EXPECT_NE(texts[texts.size() - 2].find("結果の図"), std::string::npos);
    EXPECT_NE(texts.back().find("表面の図"), std::string::npos);
    // The very same action objects as in the window's menu, not copies, so their enabled state is
    // the same in both places.
    EXPECT_EQ(menu->actions()[menu->actions().size() - 2],
              windows.SystemMenuAction(windows.dialog, IDM_SAVE_PICTURE));
    EXPECT_EQ(menu->actions().back(),
              windows.SystemMenuAction(windows.dialog, IDM_SURFACE_PICTURE));
    if (japanese) {
      EXPECT_NE(texts.front().find("元に戻す"), std::string::npos) << texts.front();
    }
    // The other controls leave right clicks to the window.
    EXPECT_EQ(Button(IDC_START)->contextMenuPolicy(), Qt::DefaultContextMenu);
  });
  dialog.DoModal();
}

// Texts from outside (a trace, a model file) are never read as markup.
TEST_F(QtDialogTest, BoxesAndLabelsShowPlainText) {
  CMainDlg dialog;
  Do([&] {
    const QList<QLabel*> labels = Widget(windows.dialog)->findChildren<QLabel*>();
    EXPECT_FALSE(labels.isEmpty());
    for (const QLabel* label : labels) EXPECT_EQ(label->textFormat(), Qt::PlainText);
  });
  dialog.DoModal();
  // The plain base class, because ScriptedQtWindows answers boxes from its list and never builds a
  // real one.
  QtWindowSystem plain(ProgramDialogLayouts(), icons);
  // Starts with a value other than the expected one, so the check at the end fails if the timer's
  // code never got to the box.
  Qt::TextFormat format = Qt::AutoText;
  // Set up before the call because ShowMessageBox blocks: the timer fires inside the box's own
  // event loop, reads the format and closes the box.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    format = box->textFormat();
    box->accept();
  });
  plain.ShowMessageBox(0, "frequency <a href=\"http://x\">REPAIR</a>", "Quenvarix",
                       MB_OK | MB_ICONERROR);
  EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(QtDialogTest, EnterDoesNothingAndEscapeAsks) {
  CMainDlg dialog;
  // The first Escape is answered with No and leaves the dialog open, the second with Yes and ends
  // it with IDCANCEL.
  windows.answers = {IDNO, IDYES};
  Do([&] {
    // The buttons are included because Enter on one could count as a click: on Start it would
    // begin a run, on Close it would ask or end the dialog.
    for (const int id : {IDC_LOG, IDC_DRIVE_LIST, IDC_START, IDC_COPY, IDC_CLOSE}) {
      QTest::keyClick(Widget(DialogItem(windows.dialog, id)), Qt::Key_Return);
    }
  });
  // Checked in a step of its own, so that whatever the keys queued has been handled by now.
  Do([&] {
    EXPECT_TRUE(windows.boxes.empty());
    EXPECT_TRUE(Button(IDC_START)->isEnabled());  // Enter started nothing
    QTest::keyClick(Log(), Qt::Key_Escape);  // No
  });
  Do([&] {
    EXPECT_EQ(windows.boxes, std::vector<std::string>{"終了しますか？"});
    QTest::keyClick(Log(), Qt::Key_Escape);  // Yes
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(windows.boxes.size(), 2u);
}

TEST_F(QtDialogTest, AnOpenListTakesEscapeAndTheLogBoxStaysEditable) {
  CMainDlg dialog;
  Do([&] {
    Combo(IDC_VIEW_CHOICE)->showPopup();
    QWidget* list = Combo(IDC_VIEW_CHOICE)->view();
    ASSERT_TRUE(list->isVisible());
    // Sent to the open list, not the dialog: it should close the list and not bring up the
    // question about quitting.
    QTest::keyClick(list, Qt::Key_Escape);
  });
  Do([&] {
    EXPECT_FALSE(Combo(IDC_VIEW_CHOICE)->view()->isVisible());
    EXPECT_TRUE(windows.boxes.empty());
    Log()->setFocus();
    QTest::keyClicks(Log(), "abc");
  });
  // The typed text lands in front of the heading, so the caret stood at the start of the log.
  Do([&] { EXPECT_TRUE(Log()->toPlainText().startsWith("abc")); });
  EXPECT_EQ(dialog.DoModal(), -1);
}

TEST_F(QtDialogTest, TheCloseBoxClosesWithoutAsking) {
  CMainDlg dialog;
  Do([&] { Widget(windows.dialog)->close(); });
  // The same result as Escape answered with Yes, but no box was shown.
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(windows.boxes.empty());
}

TEST_F(QtDialogTest, WithoutRightsTheErrorBoxComesAndStartStaysDisabled) {
  // Passes the other calls on to the simulated drive. It is declared before its override and so
  // outlives it.
  WithoutRights noRights(*drive);
  PlatformOverride rightsOverride{noRights};
  windows.answers = {IDOK};
  CMainDlg dialog;
  Do([&] {
    // The box comes while the dialog opens, so the first step already finds it recorded.
    EXPECT_EQ(windows.boxes,
              std::vector<std::string>{"Quenvarix ・・・ 管理者権限が必要です。"});
    EXPECT_FALSE(Button(IDC_START)->isEnabled());
  });
  dialog.DoModal();
}

TEST_F(QtDialogTest, TheExceptionDialogShowsAndCopiesTheReportAndClosesOnEnter) {
  CExceptionDlg dialog(nullptr);
  // Set before DoModal, since the dialog shows it on opening. The edit box gives the line end back
  // as LF, while Copy must give the text unchanged, with CR LF.
  dialog.m_reportText = "=↓=== Quenvarix Version 0.1.5 例外レポート =========\r\n";
  Do([&] {
    EXPECT_EQ(Widget(windows.dialog)->windowTitle().toStdString(),
              "Quenvarix 例外発生");
    EXPECT_EQ(windows.Control<QPlainTextEdit>(IDC_REPORT_TEXT)->toPlainText().toStdString(),
              "=↓=== Quenvarix Version 0.1.5 例外レポート =========\n");
    Click(IDC_COPY_REPORT);
  });
  Do([&] {
    EXPECT_EQ(Clipboard(), dialog.m_reportText);
    QTest::keyClick(windows.Control<QPlainTextEdit>(IDC_REPORT_TEXT), Qt::Key_Return);
  });
  // Here Enter closes the dialog with IDOK, whereas in the main dialog it does nothing.
  EXPECT_EQ(dialog.DoModal(), IDOK);
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
  // QApplication picks its platform plugin in its constructor, so the variable has to be set
  // before. A value given from outside is kept, which lets the tests run on a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // Widgets need an application object, so this one is built before the tests run and lives until
  // they have ended.
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
