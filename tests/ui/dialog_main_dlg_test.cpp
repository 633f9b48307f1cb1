// The main dialog's behaviour, headless: the fake window system stands in
// for the windows, and drives that describe themselves but cannot be read
// stand in for the disks, so every run ends quickly with "失敗".
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "estimate/estimation_context.h"
#include "platform/drive_path.h"
#include "platform/forwarding_platform.h"
#include "platform/storage_descriptor.h"
#include "platform/version.h"
#include "tests/support/platform_override.h"
#include "tests/ui/framework_fake_window_system.h"
#include "ui/framework/text_encoding.h"
#include "ui/main_dialog/dialog_layouts.h"
#include "ui/main_dialog/help_text.h"
#include "ui/main_dialog/main_dlg.h"
#include "ui/main_dialog/resource_ids.h"

namespace qv {
namespace {

using namespace ui;
using namespace std::chrono_literals;

// An upper limit for a run that hangs, not a delay: the wait returns as soon as the notice has
// been posted.
constexpr auto kRunTimeout = 10s;

// `count` drives answer the descriptor query; opening any of them for
// timing fails, or waits at the gate while it is closed.
class DescribedUnreadableDrives : public ForwardingPlatform {
 public:
  DescribedUnreadableDrives() : ForwardingPlatform(NativePlatform()) {}

  // Drives 0 to count - 1 exist; with 3, drive 2 is described and drive 3 is refused. Set it
  // before the dialog enumerates.
  int count = 3;
  bool mayOpen = true;

  // Writes without the lock, so call it only while no worker runs; the tests close the gate before
  // the action that starts a run.
  void CloseGate() { gateOpen_ = false; }
  // Sets the flag under the lock, so that a worker between testing it and going to sleep cannot
  // miss the wake-up. The gate then stays open for later opens too.
  void OpenGate() {
    {
      std::lock_guard<std::mutex> lock(lock_);
      gateOpen_ = true;
    }
    opened_.notify_all();
  }
  // Returns a copy made under the lock, because the worker may be appending while the test looks.
  std::vector<int> TimingOpens() {
    std::lock_guard<std::mutex> lock(lock_);
    return timingOpens_;
  }

  // The flags tell the two kinds of open apart: 0 asks for a description and gets a handle,
  // anything else counts as a timing open, which is recorded, held at the gate and then refused.
  DeviceHandle OpenDevice(const char* path, std::uint32_t, std::uint32_t,
                          std::uint32_t flags) override {
    int drive = -1;
    if (!ParsePhysicalDrivePath(path, &drive) || drive >= count) {
      return kInvalidDevice;
    }
    // The handle carries the drive number: drive 1 gets 1001, from which DeviceControl works out
    // the 1 again.
    if (flags == 0) return kDescriptorHandleBase + drive;  // the description
    std::unique_lock<std::mutex> lock(lock_);
    // Recorded before the wait, so an open that is still held at the gate already shows in
    // TimingOpens.
    timingOpens_.push_back(drive);
    // Waiting gives up the lock, which OpenGate and TimingOpens need meanwhile; the predicate
    // keeps a spurious wake-up from passing a closed gate.
    opened_.wait(lock, [&] { return gateOpen_; });
    return kInvalidDevice;
  }
  // Succeeds only for values in the range that OpenDevice hands out for descriptions.
  bool CloseDevice(DeviceHandle device) override {
    return device >= kDescriptorHandleBase;
  }
  // Answers the storage property query and fails every other code. The product name comes from the
  // handle, so 1001 yields "DISK-1" and tests can tell which drive they see.
  bool DeviceControl(DeviceHandle device, std::uint32_t code, const void*,
                     std::uint32_t, void* out, std::uint32_t outSize,
                     std::uint32_t* bytesReturned) override {
    if (code != kControlStorageQueryProperty) return false;
    StorageIdentity identity;
    identity.vendor = "ACME ";
    identity.product = "DISK-" + std::to_string(device - kDescriptorHandleBase);
    identity.busType = kBusTypeSata;
    *bytesReturned = BuildStorageDescriptor(identity, out, outSize);
    return true;
  }
  // Reports the same error whichever call failed, so a refused timing open looks like missing
  // access.
  std::uint32_t LastError() override { return kErrorAccessDenied; }
  // Independent of what OpenDevice does: with mayOpen false the drives are still described and
  // listed.
  bool UserMayOpenDrives() override { return mayOpen; }

 private:
  static constexpr DeviceHandle kDescriptorHandleBase = 1000;
  // Guards gateOpen_ and timingOpens_, which the worker and the test thread share.
  std::mutex lock_;
  std::condition_variable opened_;
  bool gateOpen_ = true;
  // Drive numbers in the order of the attempts, one entry per timing open, repeats included.
  std::vector<int> timingOpens_;
};

// Reaches the dialog's context, which only the dialog and its worker share.
class MainDlgUnderTest : public CMainDlg {
 public:
  using CMainDlg::m_context;
};

// Overrides are declared after the objects they install, so they are undone first. Each test makes
// its dialog as a local, after the fixture's platform and windows are in place, and the dialog is
// gone before they are.
class MainDialogTest : public ::testing::Test {
 protected:
  FakeWindowSystem windows{ProgramDialogLayouts()};
  WindowSystemOverride windowOverride{windows};
  DescribedUnreadableDrives drives;
  PlatformOverride platformOverride{drives};

  // Reads the log box, which the user can edit, and not the context's text; tests compare the two
  // where the difference matters.
  std::string Log() { return windows.ControlText(IDC_LOG); }

  // Only queues the step; it runs in order once DoModal is under way. Whatever a step captures by
  // reference must therefore outlive the DoModal call.
  void Step(std::function<void()> step) { windows.AddStep(std::move(step)); }

  // Queues a step that waits for the last notice to be posted; the call itself does not wait.
  // Posted is not yet handled, so checks of the finished state belong in the step after it.
  void WaitForRunEnd() {
    Step([&] {
      ASSERT_TRUE(windows.WaitForPosted(WM_LOG_UPDATE, kLogRunEnded, kRunTimeout));
    });
  }

  // What the dialog's own enumeration must list.
  std::vector<std::string> ExpectedItems() {
    // A context of its own enumerates the same installed platform, so the expectation follows
    // count without a fixed list.
    EstimationContext context;
    context.EnumerateDrives();
    std::vector<std::string> items;
    for (int i = 0; i < context.m_driveCount; ++i) {
      char item[1100];
      // Numbers start at 1 and are padded to two places: index 0 gives " 1 : " and index 9 gives
      // "10 : ". snprintf cuts a longer name to the buffer instead of overrunning it.
      std::snprintf(item, sizeof item, "%2d : %s", i + 1,
                    context.m_driveNames[i].c_str());
      items.push_back(item);
    }
    return items;
  }

  // The heading is spelled out here while the body is the program's own constant, so a changed
  // heading fails the tests that compare the whole log.
  static std::string HelpText() {
    char header[200];
    std::snprintf(header, sizeof header,
                  " ===== Quenvarix HDDの回転数を推定する version %s ===== \r\n",
                  GetVersionString());
    return header + std::string(kHelpBody);
  }
};

// Checks the state right after start-up, before any input. The asserts on the list come first
// because later lines index into it.
TEST_F(MainDialogTest, OpensWithDrivesViewChoiceIconsCaptionAndHelp) {
  MainDlgUnderTest dialog;
  Step([&] {
    const std::vector<std::string> items = windows.Items(IDC_DRIVE_LIST);
    ASSERT_EQ(items, ExpectedItems());
    // Comparing with ExpectedItems alone would also pass if both enumerations came back empty.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].rfind(" 1 : ", 0), 0u);
    EXPECT_EQ(items[1].rfind(" 2 : ", 0), 0u);
    EXPECT_EQ(items[2].rfind(" 3 : ", 0), 0u);
    EXPECT_NE(items[1].find("DISK-1"), std::string::npos);
    EXPECT_EQ(windows.Selection(IDC_DRIVE_LIST), 0);

    EXPECT_EQ(windows.Items(IDC_VIEW_CHOICE),
              (std::vector<std::string>{"結果のみ", "すべて"}));
    EXPECT_EQ(windows.Selection(IDC_VIEW_CHOICE), 0);

    EXPECT_EQ(windows.BigIcon(), FakeWindowSystem::kProgramIcon);
    EXPECT_EQ(windows.SmallIcon(), FakeWindowSystem::kProgramIcon);
    EXPECT_EQ(windows.Caption(),
              std::string("Quenvarix version ") + GetVersionString());
    EXPECT_EQ(Log(), HelpText());
    EXPECT_TRUE(windows.Enabled(IDC_START));
    EXPECT_TRUE(windows.Boxes().empty());
  });
  EXPECT_EQ(dialog.DoModal(), -1);  // the script ran out with the dialog open
}

// Guards the padding where the number grows: index 8 still has a leading blank, index 9 has none.
TEST_F(MainDialogTest, TenthDriveIsNumberedWithTwoDigits) {
  drives.count = 10;
  MainDlgUnderTest dialog;
  Step([&] {
    const std::vector<std::string> items = windows.Items(IDC_DRIVE_LIST);
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[8].rfind(" 9 : ", 0), 0u);
    EXPECT_EQ(items[9].rfind("10 : ", 0), 0u);
  });
  dialog.DoModal();
}

// The closed gate holds the worker in its first timing open, so the second step surely sees a run
// in progress. That step opens the gate, and the state after the run is checked once the last
// notice has been handled.
TEST_F(MainDialogTest, StartRunsOnTheChosenDriveAndTheLastNoticeEnablesAgain) {
  MainDlgUnderTest dialog;
  drives.CloseGate();
  Step([&] {
    // List position 1 is the entry numbered 2, and stands for PHYSICALDRIVE1.
    windows.SelectItem(IDC_DRIVE_LIST, 1);
    windows.Click(IDC_START);
  });
  Step([&] {
    EXPECT_FALSE(windows.Enabled(IDC_START));
    EXPECT_FALSE(windows.Enabled(IDC_DRIVE_LIST));
    EXPECT_TRUE(windows.Enabled(IDC_COPY));
    EXPECT_TRUE(windows.Enabled(IDC_VIEW_CHOICE));
    EXPECT_TRUE(dialog.IsRunInProgress());
    // A second press of the disabled button starts nothing.
    windows.Click(IDC_START);
    drives.OpenGate();
  });
  WaitForRunEnd();
  Step([&] {
    EXPECT_TRUE(windows.Enabled(IDC_START));
    EXPECT_TRUE(windows.Enabled(IDC_DRIVE_LIST));
    EXPECT_FALSE(dialog.IsRunInProgress());
    EXPECT_EQ(dialog.m_context.m_selectedDrive, 1);
    // Holds for an empty list as well; that the run reached the drive at all shows in the log
    // below.
    for (const int drive : drives.TimingOpens()) EXPECT_EQ(drive, 1);
    const std::string log = Log();
    EXPECT_NE(log.find("PHYSICALDRIVE1"), std::string::npos);
    EXPECT_NE(log.find("失敗\r\n"), std::string::npos);
    // The box ends on the last line the run wrote.
    EXPECT_EQ(windows.FirstVisibleLine(IDC_LOG),
              static_cast<int>(std::count(log.begin(), log.end(), '\n')));
  });
  dialog.DoModal();
}

// The first run replaces the help and the second must append. firstRun lives outside the steps
// because it carries the first log over to the later ones.
TEST_F(MainDialogTest, HelpIsShownOnceAndLaterRunsAppendBelowEarlierOnes) {
  MainDlgUnderTest dialog;
  std::string firstRun;
  Step([&] { windows.Click(IDC_START); });
  WaitForRunEnd();
  Step([&] {
    firstRun = Log();
    // These words stand in the help's heading, so their absence shows that the help is gone.
    EXPECT_EQ(firstRun.find("Quenvarix HDD"), std::string::npos);
    EXPECT_NE(firstRun.find("失敗"), std::string::npos);
    // A late start-up notice no longer brings the help back.
    dialog.PostMessage(WM_LOG_UPDATE, 0, kLogShowHelp);
  });
  // The notice posted at the end of the step before has been handled by now, and must have left
  // the log as it was.
  Step([&] {
    EXPECT_EQ(Log(), firstRun);
    windows.Click(IDC_START);
  });
  WaitForRunEnd();
  Step([&] {
    const std::string log = Log();
    ASSERT_GT(log.size(), firstRun.size());
    EXPECT_EQ(log.substr(0, firstRun.size()), firstRun);
    EXPECT_EQ(log.substr(firstRun.size()), firstRun);  // same failing drive
    // The context is shared with the worker, so its text is read under its lock; the box was read
    // before the lock was taken.
    std::lock_guard<std::mutex> lock(dialog.m_context.m_lock);
    EXPECT_EQ(log, dialog.m_context.m_allText);
  });
  dialog.DoModal();
}

// With no drive there is nothing to start, and the log says why above the
// help: in words that fit whether the user lacks the rights or the system
// refuses one who has them.
TEST_F(MainDialogTest, EmptyDriveListDisablesStartAndTheLogSaysWhy) {
  // The texts are prefixes of the log, checked at position 0; the help must follow somewhere after
  // them.
  const struct {
    bool mayOpen;
    const char* says;
  } cases[] = {
      {true, "測定できるドライブがありません：ドライブを開くことをシステムが拒みました"},
      {false, "測定できるドライブがありません：ドライブを開く権限がありません。"},
  };
  for (const auto& c : cases) {
    drives.count = 0;
    drives.mayOpen = c.mayOpen;
    // Meant for the box about missing rights, which mayOpen = false brings up; the test for
    // missing administrator rights checks its wording.
    windows.AnswerBoxes({IDOK});
    MainDlgUnderTest dialog;
    Step([&] {
      EXPECT_TRUE(windows.Items(IDC_DRIVE_LIST).empty());
      EXPECT_FALSE(windows.Enabled(IDC_START));
      EXPECT_FALSE(windows.Enabled(IDC_DRIVE_LIST));
      EXPECT_EQ(Log().rfind(c.says, 0), 0u) << Log();
      EXPECT_NE(Log().find(HelpText()), std::string::npos);
      windows.Click(IDC_START);
    });
    // Looks one step after the click, when a run started by mistake would have had its chance to
    // open a drive.
    Step([&] { EXPECT_TRUE(drives.TimingOpens().empty()); });
    dialog.DoModal();
  }
}

// Writes to the context directly instead of running, since a run on these drives fails and leaves
// no report. The first view choice must copy the report alone, the second the progress text and
// the report together.
TEST_F(MainDialogTest, CopyTakesResultsOrEverythingFromTheContextInCodePage932) {
  MainDlgUnderTest dialog;
  const std::string log = "途中経過\r\n";
  const std::string report = "結果レポート 7200 rpm\r\n";
  Step([&] {
    EstimationContext& context = dialog.m_context;
    context.AppendText(log.c_str());
    // Text appended while this flag is set counts as result; text appended before it appears only
    // under the second view choice.
    context.m_inReport = true;
    context.AppendText(report.c_str());
    context.m_inReport = false;
    // Changes the box but not the context, so a copy taken from the box would contain this line
    // and fail the comparison.
    windows.Type(IDC_LOG, "手で書いた行");
    windows.Click(IDC_COPY);
  });
  Step([&] {
    EXPECT_EQ(windows.ClipboardPlainText(), Utf8ToCp932(report) + '\0');
    EXPECT_EQ(windows.ClipboardUnicodeText(), Utf8ToUtf16(report) + u'\0');
    // "結果" in code page 932.
    EXPECT_EQ(windows.ClipboardPlainText().substr(0, 4), "\x8C\x8B\x89\xCA");
    windows.SelectItem(IDC_VIEW_CHOICE, 1);
    windows.Click(IDC_COPY);
  });
  Step([&] {
    EXPECT_EQ(windows.ClipboardPlainText(), Utf8ToCp932(log + report) + '\0');
    EXPECT_EQ(windows.ClipboardUnicodeText(),
              Utf8ToUtf16(log + report) + u'\0');
  });
  dialog.DoModal();
}

// Two ways of having nothing to copy: no run yet, and a failed run under the results-only view.
// The last copy, with everything chosen, shows that the button does work once there is text.
TEST_F(MainDialogTest, CopyWithNothingToCopyLeavesTheClipboardAlone) {
  MainDlgUnderTest dialog;
  const std::string users = Utf8ToCp932("ユーザーの文") + '\0';
  Step([&] {
    windows.PutTextOnClipboard(windows.Dialog(), "ユーザーの文");
    windows.Click(IDC_COPY);  // before any run
  });
  Step([&] {
    EXPECT_EQ(windows.ClipboardPlainText(), users);
    windows.Click(IDC_START);
  });
  WaitForRunEnd();
  Step([&] {
    windows.Click(IDC_COPY);  // "結果のみ" after a failed run
  });
  Step([&] {
    EXPECT_EQ(windows.ClipboardPlainText(), users);
    windows.SelectItem(IDC_VIEW_CHOICE, 1);
    windows.Click(IDC_COPY);
  });
  Step([&] {
    EXPECT_NE(windows.ClipboardPlainText().find(Utf8ToCp932("失敗")),
              std::string::npos);
  });
  dialog.DoModal();
}

// Disabling Start and the list during a run takes the focus from them. The end of the run returns
// it to Start only if no other control has taken it meanwhile.
TEST_F(MainDialogTest, FocusGoesBackToStartWhenARunEndsUnlessTheUserMovedIt) {
  MainDlgUnderTest dialog;
  Step([&] {
    EXPECT_EQ(windows.FocusedControl(), IDC_DRIVE_LIST);
    windows.Click(IDC_START);
  });
  // While the run goes nothing has the focus; a run on a drive that fails
  // at once may already have ended and given it to Start.
  Step([&] {
    EXPECT_TRUE(windows.FocusedControl() == 0 ||
                windows.FocusedControl() == IDC_START);
  });
  WaitForRunEnd();
  Step([&] {
    EXPECT_EQ(windows.FocusedControl(), IDC_START);
    windows.Click(IDC_START);
  });
  // Either order passes: if the run is still going, the focus is found in the log when it ends; if
  // it has ended, the user moves it away from Start.
  Step([&] { windows.Focus(IDC_LOG); });  // the user reads the log meanwhile
  WaitForRunEnd();
  Step([&] { EXPECT_EQ(windows.FocusedControl(), IDC_LOG); });
  dialog.DoModal();
}

// The keys go to an open list first and only close it. IDNO is queued for the one question that
// the later Escape brings up, so the dialog stays open and DoModal gives -1.
TEST_F(MainDialogTest, AnOpenDropDownListTakesEscapeAndEnterFirst) {
  MainDlgUnderTest dialog;
  windows.AnswerBoxes({IDNO});
  Step([&] {
    windows.DropDown(IDC_VIEW_CHOICE);
    windows.PressKey(IDC_VIEW_CHOICE, VK_ESCAPE);
    windows.DropDown(IDC_DRIVE_LIST);
    windows.PressKey(IDC_DRIVE_LIST, VK_RETURN);
  });
  Step([&] {
    EXPECT_FALSE(windows.Dropped(IDC_VIEW_CHOICE));
    EXPECT_FALSE(windows.Dropped(IDC_DRIVE_LIST));
    EXPECT_TRUE(windows.Boxes().empty());
    // With the list closed, Escape is the dialog's again.
    windows.PressKey(IDC_DRIVE_LIST, VK_ESCAPE);
  });
  Step([&] {
    ASSERT_EQ(windows.Boxes().size(), 1u);
    EXPECT_EQ(windows.Boxes()[0].text, "終了しますか？");
  });
  EXPECT_EQ(dialog.DoModal(), -1);
}

// Covers the buttons too: Enter on Start must not run, on Close must not ask. The dialog handle is
// checked because an Enter taken as OK would have closed the dialog.
TEST_F(MainDialogTest, EnterDoesNothingInAnyControl) {
  MainDlgUnderTest dialog;
  Step([&] {
    for (const int control : {IDC_LOG, IDC_DRIVE_LIST, IDC_START, IDC_COPY,
                              IDC_CLOSE, IDC_VIEW_CHOICE}) {
      windows.PressKey(control, VK_RETURN);
    }
  });
  Step([&] {
    EXPECT_TRUE(windows.Boxes().empty());
    EXPECT_TRUE(drives.TimingOpens().empty());
    EXPECT_NE(windows.Dialog(), 0u);
  });
  EXPECT_EQ(dialog.DoModal(), -1);
}

// One way of asking to quit together with the answer given to the question.
struct QuitCase {
  const char* name;
  bool escape;      // Escape in the log box, else the Close button
  int answer;       // to "終了しますか？"
  std::intptr_t result;  // of DoModal; -1: still open when the script ends
};

class MainDialogQuitTest : public MainDialogTest,
                           public ::testing::WithParamInterface<QuitCase> {};

// Exactly one box is expected whatever the answer, so a refusal must not ask again.
TEST_P(MainDialogQuitTest, AsksBeforeClosing) {
  const QuitCase& quit = GetParam();
  MainDlgUnderTest dialog;
  windows.AnswerBoxes({quit.answer});
  Step([&] {
    if (quit.escape) {
      windows.PressKey(IDC_LOG, VK_ESCAPE);
    } else {
      windows.Click(IDC_CLOSE);
    }
  });
  EXPECT_EQ(dialog.DoModal(), quit.result);
  ASSERT_EQ(windows.Boxes().size(), 1u);
  EXPECT_EQ(windows.Boxes()[0].text, "終了しますか？");
  EXPECT_EQ(windows.Boxes()[0].caption, "Quenvarix");
  EXPECT_EQ(windows.Boxes()[0].type, MB_YESNO | MB_ICONINFORMATION);
}

// The way out shows in the result: after Yes, Escape gives IDCANCEL and the Close button IDOK.
// After No the dialog is still open at the end of the script, hence -1.
INSTANTIATE_TEST_SUITE_P(
    EscapeAndClose, MainDialogQuitTest,
    ::testing::Values(QuitCase{"EscapeYes", true, IDYES, IDCANCEL},
                      QuitCase{"EscapeNo", true, IDNO, -1},
                      QuitCase{"CloseYes", false, IDYES, IDOK},
                      QuitCase{"CloseNo", false, IDNO, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Takes the save item through its outcomes in order: disabled before a run, then cancelled,
// failed, saved and opened, and at last saved with no viewer. A failed run is enough to enable it.
TEST_F(MainDialogTest, SystemMenuSavesTheLastRunsPictureAndOpensIt) {
  MainDlgUnderTest dialog;
  const std::string path = testing::TempDir() + "quenvarix_dialog_picture.svg";
  // The folder does not exist, so opening the file for writing fails.
  const std::string unwritable = testing::TempDir() + "no-such-folder/x.svg";
  // A picture left by an earlier run could otherwise be read as if this one had written it.
  std::remove(path.c_str());
  const auto read = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  Step([&] {
    ASSERT_EQ(windows.SystemMenu().size(), 2u);
    EXPECT_EQ(windows.SystemMenu()[0].commandId, IDM_SAVE_PICTURE);
    EXPECT_NE(windows.SystemMenu()[0].text.find("結果の図"), std::string::npos);
    // Before the first finished run the item is disabled and sends nothing.
    EXPECT_FALSE(windows.SystemMenu()[0].enabled);
    windows.ChooseSystemMenuItem(IDM_SAVE_PICTURE);
  });
  Step([&] {
    // No question was asked, so the disabled item's command did not reach the dialog's handler.
    EXPECT_TRUE(windows.saveQuestions.empty());
    windows.Click(IDC_START);
  });
  WaitForRunEnd();
  Step([&] {
    ASSERT_TRUE(windows.SystemMenu()[0].enabled);
    windows.saveAnswers = {"", unwritable, path};  // Cancel, a bad folder, a file
    // One answer is enough for three choices: cancelling shows no box and neither does success, so
    // only the bad folder does.
    windows.AnswerBoxes({IDOK});
    windows.ChooseSystemMenuItem(IDM_SAVE_PICTURE);
    windows.ChooseSystemMenuItem(IDM_SAVE_PICTURE);
    windows.ChooseSystemMenuItem(IDM_SAVE_PICTURE);
  });
  Step([&] {
    ASSERT_EQ(windows.saveQuestions.size(), 3u);
    const FakeWindowSystem::SaveQuestion& question = windows.saveQuestions[0];
    EXPECT_EQ(question.owner, windows.Dialog());
    EXPECT_EQ(question.title, "結果の図を保存");
    EXPECT_EQ(question.typeName, "SVG 画像");
    EXPECT_EQ(question.extension, "svg");
    EXPECT_EQ(question.suggestedName.rfind("quenvarix", 0), 0u);
    ASSERT_EQ(windows.Boxes().size(), 1u);
    EXPECT_EQ(windows.Boxes()[0].text, "結果の図を保存できませんでした。");
    EXPECT_EQ(windows.Boxes()[0].type, MB_OK | MB_ICONERROR);
    // Only the file that was written is opened.
    EXPECT_EQ(windows.openedWithDesktop, std::vector<std::string>{path});
    const std::string svg = read(path);
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("ACME DISK-0"), std::string::npos);
    EXPECT_NE(svg.find("結果レポートなし"), std::string::npos);  // the run failed
    EXPECT_NE(svg.find("id=\"rhythm\""), std::string::npos);

    // Without a viewer the user learns that the file is there all the same.
    windows.desktopOpens = false;
    windows.saveAnswers = {path};
    windows.AnswerBoxes({IDOK});
    windows.ChooseSystemMenuItem(IDM_SAVE_PICTURE);
  });
  Step([&] {
    // Boxes add up over the test: the first is the failed save from before, the second belongs to
    // this step.
    ASSERT_EQ(windows.Boxes().size(), 2u);
    EXPECT_EQ(windows.Boxes()[1].text,
              "結果の図を保存しましたが、開くプログラムが見つかりませんでした。");
  });
  dialog.DoModal();
  std::remove(path.c_str());
}

// Unlike the save item, this one starts a run of its own, so it is enabled from the beginning. The
// file name is asked for first, and the picture is written and opened when the run has ended.
TEST_F(MainDialogTest, SurfaceItemProfilesTheDriveThenSavesAndOpensItsPicture) {
  MainDlgUnderTest dialog;
  const std::string path = testing::TempDir() + "quenvarix_dialog_surface.svg";
  std::remove(path.c_str());
  Step([&] {
    ASSERT_EQ(windows.SystemMenu().size(), 2u);
    EXPECT_EQ(windows.SystemMenu()[1].commandId, IDM_SURFACE_PICTURE);
    EXPECT_NE(windows.SystemMenu()[1].text.find("表面の図"), std::string::npos);
    EXPECT_TRUE(windows.SystemMenu()[1].enabled);
    // Cancelling the question starts nothing.
    windows.saveAnswers = {""};
    windows.ChooseSystemMenuItem(IDM_SURFACE_PICTURE);
  });
  Step([&] {
    EXPECT_EQ(windows.saveQuestions.size(), 1u);
    EXPECT_TRUE(drives.TimingOpens().empty());
    // Closed only now, after the cancelled choice, so that the profile started below stays held
    // while the next step looks at the controls.
    drives.CloseGate();
    windows.SelectItem(IDC_DRIVE_LIST, 1);
    windows.saveAnswers = {path};
    windows.ChooseSystemMenuItem(IDM_SURFACE_PICTURE);
  });
  Step([&] {
    // While it runs nothing else can start, nor a second profile.
    EXPECT_FALSE(windows.SystemMenu()[1].enabled);
    EXPECT_FALSE(windows.Enabled(IDC_START));
    EXPECT_FALSE(windows.Enabled(IDC_DRIVE_LIST));
    windows.ChooseSystemMenuItem(IDM_SURFACE_PICTURE);
    // One question was cancelled and one answered; a third would mean that the disabled item had
    // been acted upon.
    EXPECT_EQ(windows.saveQuestions.size(), 2u);
    EXPECT_EQ(windows.saveQuestions[1].title, "表面の図を保存");
    drives.OpenGate();
  });
  WaitForRunEnd();
  Step([&] {
    // The chosen drive, and only it.
    const std::vector<int> opens = drives.TimingOpens();
    // Without this check the count below would hold for an empty list as well, 0 being equal to 0.
    EXPECT_FALSE(opens.empty());
    EXPECT_EQ(std::count(opens.begin(), opens.end(), 1),
              static_cast<std::ptrdiff_t>(opens.size()));
    EXPECT_TRUE(windows.SystemMenu()[1].enabled);
    EXPECT_TRUE(windows.Enabled(IDC_START));
    EXPECT_NE(Log().find("-↓-途中経過(表面)"), std::string::npos);
    EXPECT_EQ(windows.openedWithDesktop, std::vector<std::string>{path});
    std::ifstream in(path, std::ios::binary);
    // The empty braces make the end-of-stream iterator, so the whole file is read.
    const std::string svg(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(svg.find("表面の図"), std::string::npos);
    EXPECT_NE(svg.find("ACME DISK-1"), std::string::npos);
    windows.CloseBox();
  });
  dialog.DoModal();
  std::remove(path.c_str());
}

// Differs from Escape and the Close button, which ask first: the caption's box gives IDCANCEL
// straight away.
TEST_F(MainDialogTest, CaptionCloseBoxClosesWithoutAsking) {
  MainDlgUnderTest dialog;
  Step([&] { windows.CloseBox(); });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(windows.Boxes().empty());
}

// The dialog handles its own two menu commands and must pass others on; swallowing this one would
// leave the window open and DoModal would not return IDCANCEL.
TEST_F(MainDialogTest, TheSystemMenusOwnCloseStaysTheSystems) {
  MainDlgUnderTest dialog;
  Step([&] { windows.ChooseSystemMenuItem(0xF060); });  // SC_CLOSE
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(windows.Boxes().empty());
  EXPECT_TRUE(windows.saveQuestions.empty());
}

// The closed gate keeps the run from ending before the dialog does. The worker still uses the
// context after DoModal has returned, so the dialog object has to live until the run is over.
TEST_F(MainDialogTest, ClosingDuringARunLeavesTheRunMarkedInProgress) {
  MainDlgUnderTest dialog;
  drives.CloseGate();
  windows.AnswerBoxes({IDYES});
  Step([&] { windows.Click(IDC_START); });
  Step([&] { windows.PressKey(IDC_LOG, VK_ESCAPE); });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(dialog.IsRunInProgress());
  // Let the worker finish before the context goes.
  drives.OpenGate();
  // Waits outside the script, whose steps ended with the modal loop.
  EXPECT_TRUE(windows.WaitForPosted(WM_LOG_UPDATE, kLogRunEnded, kRunTimeout));
}

// The worker lingers after its last notice, as a thread's last steps may:
// the dialog must not call the run over before the thread has returned.
TEST(MainDialogWorker, TheRunEndsOnlyOnceItsThreadHasReturned) {
  FakeWindowSystem windows{ProgramDialogLayouts()};
  std::atomic<bool> lastPostReturned{false};
  // Runs after the last notice has been posted and holds the worker there for 50 ms. The flag is
  // set only after that sleep, so a dialog that calls the run over on the notice alone is caught
  // with it still false.
  windows.afterPost = [&](std::uint32_t message, LPARAM lParam) {
    if (message != WM_LOG_UPDATE || lParam != kLogRunEnded) return;
    std::this_thread::sleep_for(50ms);
    lastPostReturned = true;
  };
  WindowSystemOverride windowOverride{windows};
  DescribedUnreadableDrives drives;
  PlatformOverride platformOverride{drives};
  MainDlgUnderTest dialog;
  windows.AddStep([&] { windows.Click(IDC_START); });
  windows.AddStep([&] {
    ASSERT_TRUE(windows.WaitForPosted(WM_LOG_UPDATE, kLogRunEnded, kRunTimeout));
  });
  windows.AddStep([&] {
    EXPECT_FALSE(dialog.IsRunInProgress());
    EXPECT_TRUE(windows.Enabled(IDC_START));
    // Read once Start is enabled again: true means that the dialog waited for the worker beyond
    // its notice.
    EXPECT_TRUE(lastPostReturned);
  });
  dialog.DoModal();
}

// Missing rights block the start but not the listing, since descriptions are still answered. With
// drives in the list the log holds just the help, without the reason that an empty list puts above
// it.
TEST_F(MainDialogTest, WithoutAdministratorRightsStartStaysDisabled) {
  drives.mayOpen = false;
  windows.AnswerBoxes({IDOK});
  MainDlgUnderTest dialog;
  Step([&] {
    ASSERT_EQ(windows.Boxes().size(), 1u);
    EXPECT_EQ(windows.Boxes()[0].text, "Quenvarix ・・・ 管理者権限が必要です。");
    EXPECT_EQ(windows.Boxes()[0].caption, "Quenvarix");
    EXPECT_EQ(windows.Boxes()[0].type, MB_OK | MB_ICONERROR);
    EXPECT_EQ(windows.Boxes()[0].owner, windows.Dialog());
    // The box comes up during start-up, before the dialog itself is visible.
    EXPECT_TRUE(windows.BoxShownWhileHidden());
    EXPECT_FALSE(windows.Enabled(IDC_START));
    EXPECT_EQ(windows.Items(IDC_DRIVE_LIST), ExpectedItems());
    EXPECT_EQ(windows.Caption(),
              std::string("Quenvarix version ") + GetVersionString());
    EXPECT_EQ(Log(), HelpText());
    windows.Click(IDC_START);
  });
  Step([&] { EXPECT_TRUE(drives.TimingOpens().empty()); });
  dialog.DoModal();
}

// The 32-pixel icon is centred with the odd pixel rounded by integer division: 101 wide gives 70 /
// 2 = 35, and 60 high gives 29 / 2 = 14.
TEST_F(MainDialogTest, MinimisedDialogDrawsItsIconCentred) {
  MainDlgUnderTest dialog;
  Step([&] { windows.Minimize(101, 60); });
  Step([&] {
    ASSERT_EQ(windows.PaintedIcons().size(), 1u);
    EXPECT_EQ(windows.PaintedIcons()[0].x, (101 - 32 + 1) / 2);
    EXPECT_EQ(windows.PaintedIcons()[0].y, (60 - 32 + 1) / 2);
    EXPECT_EQ(windows.PaintedIcons()[0].icon, FakeWindowSystem::kProgramIcon);
    // Windows sends this message to ask which icon to show while a minimised window is dragged; it
    // must be the same icon as the painted one.
    EXPECT_EQ(static_cast<IconHandle>(
                  windows.Send(windows.Dialog(), WM_QUERYDRAGICON, 0, 0)),
              FakeWindowSystem::kProgramIcon);
  });
  dialog.DoModal();
}

}  // namespace
}  // namespace qv
