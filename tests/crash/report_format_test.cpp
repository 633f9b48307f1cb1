/*
 * Holds FormatReportText to the results of std::snprintf, in both text and return value, for the
 * conversions listed here. Truncation and refused conversions are then checked against fixed
 * values.
 */
#include "crash/report_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>

namespace qv {
namespace {

// Our formatter and the C library's must agree on every conversion the
// report uses.
template <typename... Values>
void ExpectSameAsLibrary(const char* format, Values... values) {
  // Equal sizes make both formatters cut at the same place, should a text ever outgrow the buffer.
  char ours[80];
  char library[80];
  const int ourLength = FormatReportText(ours, sizeof ours, format, values...);
  const int libraryLength =
      std::snprintf(library, sizeof library, format, values...);
  EXPECT_EQ(ourLength, libraryLength) << format;
  EXPECT_STREQ(ours, library) << format;
}

TEST(ReportFormatTest, MatchesTheCLibrary) {
  ExpectSameAsLibrary("%08X", 0x10u);
  ExpectSameAsLibrary("%08X|%08x|%X", 0xDEADBEEFu, 0xDEADBEEFu, 0u);
  ExpectSameAsLibrary("%5s|%-5s|%s|%5s", "1.0", "ab", "", "10.20.300");
  ExpectSameAsLibrary("%d %i %d %d", -1, 0, INT_MIN, INT_MAX);
  // Zero padding goes after the sign, so -42 in "%05d" gives "-0042". In "%-08X" the minus
  // overrides the zero, and 1F is followed by six spaces.
  ExpectSameAsLibrary("%05d|%-5d|%5d|%-08X|", -42, -42, 42, 0x1Fu);
  ExpectSameAsLibrary("%u %lu %lx %ld", UINT_MAX, ULONG_MAX, ULONG_MAX,
                      LONG_MIN);
  ExpectSameAsLibrary("%016llX %llu %lld", 0x0123456789ABCDEFull, ULLONG_MAX,
                      LLONG_MIN);
  ExpectSameAsLibrary("%c%c 100%%", 'o', 'k');
  ExpectSameAsLibrary("=↓= %5s 例外", "0.1");
}

TEST(ReportFormatTest, TruncatesButCountsTheWholeText) {
  char out[4] = {'x', 'x', 'x', 'x'};
  // As with snprintf, the result is the length of the uncut text: "00000010" has 8 characters, of
  // which three fit beside the terminator.
  EXPECT_EQ(FormatReportText(out, sizeof out, "%08X", 0x10u), 8);
  EXPECT_STREQ(out, "000");
  // A size of 0 writes nothing, not even a terminator, so out[0] still holds the '0' from the call
  // above.
  EXPECT_EQ(FormatReportText(out, 0, "%d", 12345), 5);
  EXPECT_EQ(out[0], '0');
}

TEST(ReportFormatTest, RefusesConversionsItDoesNotKnow) {
  char out[32];
  EXPECT_EQ(FormatReportText(out, sizeof out, "%f", 1.0), -1);
  EXPECT_EQ(FormatReportText(out, sizeof out, "%.3d", 1), -1);
  EXPECT_EQ(FormatReportText(out, sizeof out, "%p", static_cast<void*>(out)),
            -1);
  // The format ends where a conversion letter should follow.
  const char* trailingPercent = "abc%";
  EXPECT_EQ(FormatReportText(out, sizeof out, trailingPercent, 0), -1);
}

}  // namespace
}  // namespace qv
