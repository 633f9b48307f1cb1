// The manual page written from a --help text: every part of the text lands
// in its section, and roff's special characters are escaped.
#include "tools/man_page/usage_to_man.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ui/cli/cli_options.h"

namespace qv::man {
namespace {

// The name appears in capitals in the title line and as written elsewhere.
const ManPageHead kHead = {"tool", "do a thing", "Tool 1.2"};

// The text is sorted by position and indentation. Lines after the usage lines form the
// description, indented options become entries, deeper lines continue an entry, and unindented
// text after the options becomes notes until "Exit status:" opens its own section. A leading dot
// gets \& in front, since roff would take the line for a request.
TEST(UsageToManTest, SectionsFromTheHelpText) {
  const char usage[] =
      "usage: tool [--a]\n"
      "            [--b FILE]\n"
      "Does a thing.\n"
      ".dot starts this line\n"
      "  --a        the first, C:\\path\n"
      "  --b FILE   the second,\n"
      "             over two lines\n"
      "Files are read whole: all\n"
      "of them.\n"
      "Exit status: 0 done,\n"
      "1 failed.\n";
  EXPECT_EQ(ManPageFromUsage(kHead, usage),
            ".TH TOOL 1 \"\" \"Tool 1.2\" \"User Commands\"\n"
            ".nh\n"
            ".SH NAME\ntool \\- do a thing\n"
            ".SH SYNOPSIS\n.B tool\n[\\-\\-a] [\\-\\-b FILE]\n"
            ".SH DESCRIPTION\nDoes a thing.\n\\&.dot starts this line\n"
            ".SH OPTIONS\n"
            ".TP\n\\fB\\-\\-a\\fR\nthe first, C:\\epath\n"
            ".TP\n\\fB\\-\\-b\\fR \\fIFILE\\fR\nthe second,\nover two lines\n"
            ".SH NOTES\nFiles are read whole: all\nof them.\n"
            ".SH EXIT STATUS\n0 done,\n1 failed.\n");
}

TEST(UsageToManTest, NoPageWithoutUsageLineOrOptions) {
  // The first text has an option but no usage line, the second a usage line but no option. Either
  // lack gives an empty page.
  EXPECT_EQ(ManPageFromUsage(kHead, "tool: does a thing\n  --a  first\n"), "");
  EXPECT_EQ(ManPageFromUsage(kHead, "usage: tool\nDoes a thing.\n"), "");
}

// Every option of the real --help text becomes an entry of the page.
TEST(UsageToManTest, EveryOptionOfTheCommandLine) {
  const std::string page = ManPageFromUsage(
      {"quenvarix-cli", "estimate", "Quenvarix"}, cli::kCliUsage);
  std::istringstream usage(cli::kCliUsage);
  int options = 0;
  for (std::string line; std::getline(usage, line);) {
    // This tests the start of the line only. Continuation lines are indented deeper, have a space
    // in the third column and are not counted.
    if (line.rfind("  -", 0) == 0) ++options;
  }
  int entries = 0;
  for (std::size_t at = page.find(".TP\n"); at != std::string::npos;
       at = page.find(".TP\n", at + 1)) {
    ++entries;
  }
  // Without this, a text in which no option was found would pass as 0 == 0.
  EXPECT_GT(options, 5);
  EXPECT_EQ(entries, options);
}

}  // namespace
}  // namespace qv::man
