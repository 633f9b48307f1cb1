/*
 * Checks the conversions between UTF-8, code page 932 and UTF-16 on fixed texts: the expected
 * bytes, round trips, and what takes the place of input that cannot be converted.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/framework/text_encoding.h"

namespace qv::ui {
namespace {

struct Cp932Case {
  const char* utf8;
  const char* cp932;
};

TEST(TextEncodingTest, Utf8ToCodePage932) {
  const Cp932Case cases[] = {
      {"結果のみ", "\x8C\x8B\x89\xCA\x82\xCC\x82\xDD"},
      {"すべて", "\x82\xB7\x82\xD7\x82\xC4"},
      {"終了しますか？", "\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48"},
      {"・", "\x81\x45"},
      {"～", "\x81\x60"},  // the full-width tilde of Microsoft's table
      {"rpm\r\n", "rpm\r\n"},
      {"a€b", "a?b"},       // no euro sign in code page 932
      {"a\xFF" "b", "a?b"},  // a stray byte
  };
  for (const Cp932Case& c : cases) {
    EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.utf8;
  }
}

TEST(TextEncodingTest, CodePage932RoundTrip) {
  const std::string text = "=↓=== 例外レポート ＝ 1000×1000 ／ 　：\r\n";
  EXPECT_EQ(Cp932ToUtf8(Utf8ToCp932(text)), text);
}

TEST(TextEncodingTest, Utf16BothWays) {
  const std::string text = "A 開始 \xF0\xA0\xAE\xB7";  // U+20BB7 needs a pair
  const std::u16string wide = Utf8ToUtf16(text);
  EXPECT_EQ(wide, (std::u16string{u'A', u' ', 0x958B, 0x59CB, u' ', 0xD842,
                                  0xDFB7}));
  EXPECT_EQ(Utf16ToUtf8(wide), text);
}

TEST(TextEncodingTest, MalformedInputBecomesReplacementCharacters) {
  // The three-byte sequence lacks its last byte, and each of the two bytes present gives its own
  // U+FFFD rather than one for the pair.
  EXPECT_EQ(Utf8ToUtf16("a\xE3\x81"), (std::u16string{u'a', 0xFFFD, 0xFFFD}));
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), (std::u16string{0xFFFD, 0xFFFD}));
  // A high surrogate with no low one after it becomes U+FFFD, EF BF BD in UTF-8, and the x that
  // follows is kept.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");
}

}  // namespace
}  // namespace qv::ui
