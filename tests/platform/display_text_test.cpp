#include "platform/display_text.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

struct DisplayCase {
  const char* what;
  std::string raw;
  std::string shown;
};

TEST(DisplayTextTest, EscapesWhatCouldSteerATerminalAndKeepsTheRest) {
  using namespace std::string_literals;
  // Some literals are split because a hex escape would swallow a following hex digit. The s suffix
  // keeps the bytes after the NUL.
  const DisplayCase cases[] = {
      {"plain ASCII", "ACME FD-2000 9QX04R2T", "ACME FD-2000 9QX04R2T"},
      {"UTF-8 text", "対象 ディスク é", "対象 ディスク é"},
      {"escape sequences", "\x1b]0;title\x07\x1b[2J", "\\x1b]0;title\\x07\\x1b[2J"},
      {"line ends and tabs", "a\r\nb\tc", "a\\x0d\\x0ab\\x09c"},
      {"NUL and DEL", "a\0b\x7f"s, "a\\x00b\\x7f"},
      {"C1 control (CSI)", "a\xc2\x9b" "2J", "a\\u009b2J"},
      {"direction override", "abc\xe2\x80\xae" "fed", "abc\\u202efed"},
      {"line separator", "a\xe2\x80\xa8" "b", "a\\u2028b"},
      {"stray bytes", "\xff\xfe" "A\x80", "\\xff\\xfeA\\x80"},
      {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"cut short", "ab\xe3\x81", "ab\\xe3\\x81"},
      {"four bytes", "\xf0\x9f\x92\xbe", "\xf0\x9f\x92\xbe"},
  };
  for (const DisplayCase& c : cases) {
    EXPECT_EQ(DisplayText(c.raw), c.shown) << c.what;
    // Backslashes are not escaped, so a second pass changes nothing.
    EXPECT_EQ(DisplayText(c.shown), c.shown) << c.what << ": not stable";
  }
}

TEST(DisplayTextTest, CutsAfterTheLastWholeCharacterOrEscape) {
  // The limit counts bytes of output, and a character or escape that would cross it is dropped
  // whole.
  EXPECT_EQ(DisplayText("abcdef", 4), "abcd");
  EXPECT_EQ(DisplayText("ab\xe3\x81\x82", 4), "ab");     // あ needs 3 bytes
  EXPECT_EQ(DisplayText("ab\xe3\x81\x82", 5), "ab\xe3\x81\x82");
  EXPECT_EQ(DisplayText("ab\x1b", 5), "ab");              // \x1b needs 4
  EXPECT_EQ(DisplayText("ab\x1b", 6), "ab\\x1b");
}

}  // namespace
}  // namespace qv
