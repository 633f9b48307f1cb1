// The framework's dialog machinery on its own: message map chains, commands
// that go on to the application, the initialisation data and its failures.
#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/framework_fake_window_system.h"
#include "ui/framework/controls.h"
#include "ui/framework/dialog.h"
#include "ui/framework/dialog_init_data.h"
#include "ui/framework/win_app.h"

namespace qv::ui {
namespace {

constexpr int kTemplate = 500;
constexpr int kList = 10;
constexpr int kButton = 11;
// Numbers from WM_USER upwards are left to applications, so these two cannot be mistaken for a
// system message.
constexpr std::uint32_t kPing = WM_USER + 7;
constexpr std::uint32_t kPong = WM_USER + 8;
// No control in the layout has this id, and no dialog map below has a row for it.
constexpr int kAppCommand = 40001;

constexpr ControlLayout kControls[] = {
    {kList, ControlClass::kComboBox, "", 0, 0, 10, 10, 0, 0},
    {kButton, ControlClass::kButton, "B", 0, 0, 10, 10, 0, 0},
};
constexpr DialogInitItem kInitItems[] = {
    {kList, kDialogInitAddString, "一"},
    {kList, kDialogInitAddString, "二"},
};
// kControls has no control 99, so the item has nowhere to go.
constexpr DialogInitItem kInitForMissingControl[] = {
    {99, kDialogInitAddString, "x"},
};
constexpr DialogInitItem kInitWithOtherMessage[] = {
    {kList, 0x0401, "x"},
};

// The layout only views `init` and does not copy it, so the array behind the span must live as
// long as the layout. The arrays above are constants at namespace scope and do.
constexpr DialogLayout Layout(std::span<const DialogInitItem> init) {
  return {kTemplate, 0x0409, "T", WS_POPUP, 0, 0, 0, 50, 50,
          "F", 8, 400, false, 0, kControls, init};
}

// Handles kPing and the button in the base, kPong in the derived class,
// which also takes the button over.
class BaseDlg : public CDialog {
 public:
  BaseDlg() : CDialog(kTemplate, nullptr) {}
  // Being virtual, this makes the lookup begin at the map of the most derived class, even when the
  // caller is code of the base class.
  const MessageMap* GetMessageMap() const override { return &kMessageMap; }
  static const MessageMap kMessageMap;
  std::vector<std::string> calls;
  CComboBox list;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, kList, list);
  }
  LRESULT OnPing(WPARAM wParam, LPARAM lParam) {
    calls.push_back("ping " + std::to_string(wParam) + " " +
                    std::to_string(lParam));
    // The value travels back as the result of Send, where the test checks it.
    return 42;
  }
  void OnButton() { calls.push_back("base button"); }

 private:
  static const MessageMapEntry kEntries[];
};
const MessageMapEntry BaseDlg::kEntries[] = {
    OnMessage<&BaseDlg::OnPing>(kPing),
    OnCommand<&BaseDlg::OnButton>(BN_CLICKED, kButton),
};
// The first member links to the parent's map, which is searched when no row here fits.
const MessageMap BaseDlg::kMessageMap{&CDialog::kMessageMap, kEntries};

class DerivedDlg : public BaseDlg {
 public:
  const MessageMap* GetMessageMap() const override { return &kMessageMap; }
  static const MessageMap kMessageMap;

 protected:
  void OnPong() { calls.push_back("pong"); }
  // Hides the base handler and does not override it, as neither is virtual. Which of the two runs
  // is decided by the order of the maps alone.
  void OnButton() { calls.push_back("derived button"); }

 private:
  static const MessageMapEntry kEntries[];
};
const MessageMapEntry DerivedDlg::kEntries[] = {
    OnMessage<&DerivedDlg::OnPong>(kPong),
    OnCommand<&DerivedDlg::OnButton>(BN_CLICKED, kButton),
};
const MessageMap DerivedDlg::kMessageMap{&BaseDlg::kMessageMap, kEntries};

class TestApp : public CWinApp {
 public:
  const MessageMap* GetMessageMap() const override { return &kMessageMap; }
  static const MessageMap kMessageMap;
  int commands = 0;

 private:
  void OnAppCommand() { ++commands; }
  static const MessageMapEntry kEntries[];
};
// The row asks for notification code 0, so the same id with another code does not match.
const MessageMapEntry TestApp::kEntries[] = {
    OnCommand<&TestApp::OnAppCommand>(0, kAppCommand),
};
const MessageMap TestApp::kMessageMap{&CWinApp::kMessageMap, kEntries};

class FrameworkDialogTest : public ::testing::Test {
 protected:
  // Has to run before the dialog is shown. The fake window system reaches layout_ through a
  // pointer, so the layout is filled in first and stays a member of the fixture.
  void Use(const DialogLayout& layout) {
    layout_ = layout;
    windows_ = std::make_unique<FakeWindowSystem>(layouts_);
    override_ = std::make_unique<WindowSystemOverride>(*windows_);
  }
  FakeWindowSystem& windows() { return *windows_; }

 private:
  DialogLayout layout_ = Layout({});
  const DialogLayout* layouts_[1] = {&layout_};
  std::unique_ptr<FakeWindowSystem> windows_;
  // Declared last and therefore destroyed first, so the override is gone before the window system
  // it refers to.
  std::unique_ptr<WindowSystemOverride> override_;
};

TEST_F(FrameworkDialogTest, MessagesFindTheNearestRowOfTheMapChain) {
  Use(Layout({}));
  DerivedDlg dialog;
  // The step runs inside DoModal, once the message queue is empty. Send calls the dialog at once,
  // while Click only queues a message, so the button comes last in `calls`.
  windows().AddStep([&] {
    EXPECT_EQ(windows().Send(windows().Dialog(), kPing, 3, 4), 42);
    windows().Send(windows().Dialog(), kPong, 0, 0);
    windows().Click(kButton);
  });
  dialog.DoModal();
  EXPECT_EQ(dialog.calls, (std::vector<std::string>{"ping 3 4", "pong",
                                                    "derived button"}));
}

TEST_F(FrameworkDialogTest, CommandsNoDialogRowTakesGoToTheApplication) {
  Use(Layout({}));
  TestApp app;
  BaseDlg dialog;
  windows().AddStep([&] {
    // MakeWParam puts the id in the low word and the notification code in the high word. The
    // application object is never passed to the dialog; that it exists is enough.
    windows().Send(windows().Dialog(), WM_COMMAND, MakeWParam(kAppCommand, 0), 0);
    windows().Send(windows().Dialog(), WM_COMMAND, MakeWParam(kAppCommand, 1), 0);
  });
  dialog.DoModal();
  EXPECT_EQ(app.commands, 1);  // the second carries another code
}

TEST_F(FrameworkDialogTest, BaseInitialisationAddsTheDataItemsAndBindsControls) {
  Use(Layout(kInitItems));
  BaseDlg dialog;
  windows().AddStep([&] {
    EXPECT_EQ(windows().Items(kList), (std::vector<std::string>{"一", "二"}));
    // The binding comes from DoDataExchange, which the base class's initialisation runs, as
    // BaseDlg has none of its own.
    EXPECT_NE(dialog.list.m_hWnd, 0u);
  });
  dialog.DoModal();
  EXPECT_EQ(dialog.list.m_hWnd, 0u);  // let go with the window
}

class BrokenInitialisationTest
    : public FrameworkDialogTest,
      public ::testing::WithParamInterface<std::span<const DialogInitItem>> {};

TEST_P(BrokenInitialisationTest, EndsTheDialogWithMinusOne) {
  Use(Layout(GetParam()));
  BaseDlg dialog;
  // Steps run only when the message loop asks for a message, so this one reports a dialog that got
  // past its failed initialisation.
  windows().AddStep([] { ADD_FAILURE() << "the dialog should not run"; });
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_TRUE(dialog.calls.empty());
}

// The explicit spans give both arrays the parameter type of the fixture.
INSTANTIATE_TEST_SUITE_P(
    MissingControlOrUnknownMessage, BrokenInitialisationTest,
    ::testing::Values(std::span<const DialogInitItem>(kInitForMissingControl),
                      std::span<const DialogInitItem>(kInitWithOtherMessage)));

TEST(DialogInitDataTest, MainDialogEntriesAreLaidOutByteForByte) {
  // The strings are built with explicit lengths, and the closing zero is added by hand because it
  // belongs to the data and counts in its length: 8 + 1 = 9 and 6 + 1 = 7.
  const DialogInitEntry entries[] = {
      {1007, 0x0403, std::string("\x8C\x8B\x89\xCA\x82\xCC\x82\xDD", 8) + '\0'},
      {1007, 0x0403, std::string("\x82\xB7\x82\xD7\x82\xC4", 6) + '\0'},
  };
  // Each entry is a two-byte id, a two-byte message and a four-byte length, lowest byte first,
  // then the data; 1007 is 0x03EF and becomes EF 03. A two-byte zero id ends the list, which gives
  // 8 + 9 + 8 + 7 + 2 = 34 bytes.
  const std::vector<std::uint8_t> expected = {
      0xEF, 0x03, 0x03, 0x04, 0x09, 0x00, 0x00, 0x00, 0x8C, 0x8B, 0x89, 0xCA,
      0x82, 0xCC, 0x82, 0xDD, 0x00, 0xEF, 0x03, 0x03, 0x04, 0x07, 0x00, 0x00,
      0x00, 0x82, 0xB7, 0x82, 0xD7, 0x82, 0xC4, 0x00, 0x00, 0x00};
  const std::vector<std::uint8_t> data = EncodeDialogInitData(entries);
  EXPECT_EQ(data, expected);

  std::vector<DialogInitEntry> parsed;
  ASSERT_TRUE(ParseDialogInitData(data, &parsed));
  ASSERT_EQ(parsed.size(), 2u);
  // Checking the second entry also shows that the parser stepped over the first by its stated
  // length.
  EXPECT_EQ(parsed[1].controlId, 1007);
  EXPECT_EQ(parsed[1].message, 0x0403);
  EXPECT_EQ(parsed[1].data, entries[1].data);
}

TEST(DialogInitDataTest, RefusesDataThatEndsEarly) {
  const std::vector<std::vector<std::uint8_t>> broken = {
      {},                                            // no closing zero
      {0xEF},                                        // half an id
      {0xEF, 0x03, 0x03, 0x04, 0x09, 0x00},          // half a header
      {0xEF, 0x03, 0x03, 0x04, 0x09, 0x00, 0x00, 0x00, 0x41, 0x00, 0x00},
      {0xEF, 0x03, 0x03, 0x04, 0x01, 0x00, 0x00, 0x00, 0x41},  // no end
  };
  for (const auto& data : broken) {
    std::vector<DialogInitEntry> entries;
    // The five inputs differ in size (0, 1, 6, 11 and 9 bytes), so the printed size tells which
    // one was accepted.
    EXPECT_FALSE(ParseDialogInitData(data, &entries)) << data.size();
  }
}

}  // namespace
}  // namespace qv::ui
