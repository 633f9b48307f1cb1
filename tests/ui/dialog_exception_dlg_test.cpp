// The crash report dialog on the fake window system.
#include <gtest/gtest.h>

#include "tests/ui/framework_fake_window_system.h"
#include "ui/exception_dialog/exception_dlg.h"
#include "ui/framework/text_encoding.h"
#include "ui/main_dialog/dialog_layouts.h"
#include "ui/main_dialog/resource_ids.h"

namespace qv {
namespace {

using namespace ui;

// Holds Japanese text and CR LF line ends, so a copy that skips a conversion or alters line ends
// differs from the expected clipboard bytes.
constexpr const char* kReport =
    "=↓=== Quenvarix Version 0.1.5 例外レポート =========\r\n"
    "ExceptionCode = C0000005 (EXCEPTION_ACCESS_VIOLATION)\r\n";

// Member order matters: the fake windows exist before the override installs them and the dialog
// comes last, so destruction runs the other way round. SetUp fills the report before a test opens
// the dialog.
class ExceptionDialogTest : public ::testing::Test {
 protected:
  FakeWindowSystem windows{ProgramDialogLayouts()};
  WindowSystemOverride windowOverride{windows};
  CExceptionDlg dialog{nullptr};

  void SetUp() override { dialog.m_reportText = kReport; }
};

// Typing changes the box but not m_reportText, and the clipboard must match the report as SetUp
// stored it. Both clipboard forms are expected with their terminating null.
TEST_F(ExceptionDialogTest, ShowsTheReportAndCopiesItUnedited) {
  windows.AddStep([&] {
    EXPECT_EQ(windows.Caption(), "Quenvarix 例外発生");
    EXPECT_EQ(windows.ControlText(IDC_REPORT_TEXT), kReport);
    windows.Type(IDC_REPORT_TEXT, "edited ");
    windows.Click(IDC_COPY_REPORT);
  });
  windows.AddStep([&] {
    EXPECT_EQ(windows.ClipboardPlainText(), Utf8ToCp932(kReport) + '\0');
    EXPECT_EQ(windows.ClipboardUnicodeText(), Utf8ToUtf16(kReport) + u'\0');
  });
  EXPECT_EQ(dialog.DoModal(), -1);
}

// A known text is put on the clipboard first, so that a copy of the empty report would show as a
// change to it.
TEST_F(ExceptionDialogTest, AnEmptyReportLeavesTheClipboardAlone) {
  dialog.m_reportText.clear();
  windows.AddStep([&] {
    windows.PutTextOnClipboard(windows.Dialog(), "前の文");
    windows.Click(IDC_COPY_REPORT);
  });
  windows.AddStep([&] {
    EXPECT_EQ(windows.ClipboardPlainText(), Utf8ToCp932("前の文") + '\0');
  });
  dialog.DoModal();
}

struct CloseCase {
  const char* name;
  int key;  // 0: the caption's close box
  std::intptr_t result;
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ExceptionDialogCloseTest
    : public ExceptionDialogTest,
      public ::testing::WithParamInterface<CloseCase> {};

// DoModal's result tells the ways of closing apart, and the empty box list shows that none of them
// asks a question first.
TEST_P(ExceptionDialogCloseTest, Closes) {
  windows.AddStep([&] {
    if (GetParam().key == 0) {
      windows.CloseBox();
    } else {
      windows.PressKey(IDC_REPORT_TEXT, static_cast<WPARAM>(GetParam().key));
    }
  });
  EXPECT_EQ(dialog.DoModal(), GetParam().result);
  EXPECT_TRUE(windows.Boxes().empty());
}

// Enter counts as OK even though the key goes to the report box; Escape and the close box both
// give IDCANCEL.
INSTANTIATE_TEST_SUITE_P(
    EnterEscapeAndCloseBox, ExceptionDialogCloseTest,
    ::testing::Values(CloseCase{"Enter", static_cast<int>(VK_RETURN), IDOK},
                      CloseCase{"Escape", static_cast<int>(VK_ESCAPE), IDCANCEL},
                      CloseCase{"CloseBox", 0, IDCANCEL}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the copy button, IDOK takes the box's text, edits included, into m_reportText; the typed
// text lands in front of the report.
TEST_F(ExceptionDialogTest, CloseButtonSavesTheBoxBackIntoTheReport) {
  windows.AddStep([&] {
    windows.Type(IDC_REPORT_TEXT, "note: ");
    windows.Click(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.m_reportText, std::string("note: ") + kReport);
}

}  // namespace
}  // namespace qv
