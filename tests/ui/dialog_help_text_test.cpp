/*
 * Checks the help text's constants for line ends, for characters that code page 932 can hold and
 * for the number of notes, by searching the UTF-8 strings directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/framework/text_encoding.h"
#include "ui/main_dialog/help_text.h"

namespace qv {
namespace {

TEST(HelpTextTest, BodyIsThirtyEightCrLfLinesStartingEmpty) {
  const std::string body = kHelpBody;
  int lines = 0;
  std::size_t start = 0;
  for (std::size_t end = body.find("\r\n"); end != std::string::npos;
       end = body.find("\r\n", start)) {
    // Each piece between two CR LF pairs must hold no stray CR or LF.
    EXPECT_EQ(body.substr(start, end - start).find_first_of("\r\n"),
              std::string::npos);
    if (lines == 0) {
      EXPECT_EQ(end, 0u);
    }
    ++lines;
    start = end + 2;
  }
  EXPECT_EQ(lines, 38);
  EXPECT_EQ(start, body.size());  // nothing after the last line end
}

TEST(HelpTextTest, EveryCharacterHasACodePage932Form) {
  const std::string text = std::string(kHelpTextFormat) + kHelpBody;
  // A character without a form in that code page would not survive the round trip unchanged.
  EXPECT_EQ(ui::Cp932ToUtf8(ui::Utf8ToCp932(text)), text);
}

TEST(HelpTextTest, NotesAreElevenBulletedLines) {
  const std::string body = kHelpBody;
  const std::size_t notes = body.find("注意事項：\r\n");
  const std::size_t history = body.find("↓変更履歴↓\r\n");
  ASSERT_NE(notes, std::string::npos);
  ASSERT_NE(history, std::string::npos);
  int bullets = 0;
  // Stepping by 2 passes the CR LF just matched. A failed search gives npos, which is not below
  // history and ends the loop.
  for (std::size_t at = body.find("\r\n・", notes); at < history;
       at = body.find("\r\n・", at + 2)) {
    ++bullets;
  }
  EXPECT_EQ(bullets, 11);
}

}  // namespace
}  // namespace qv
