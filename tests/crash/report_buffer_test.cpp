/*
 * Pins down how AppendReportLine fills a ReportBuffer: a line is stored whole with its CR LF or
 * not at all, and the text stays terminated at `length` either way. The tests move from two short
 * lines to the limit on a single line and then to a buffer that is nearly full.
 */
#include "crash/report_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qv {
namespace {

TEST(ReportBufferTest, AppendsOneLineWithCrLf) {
  ReportBuffer report;
  EXPECT_EQ(report.length, 0);
  EXPECT_EQ(report.capacity, 4096);
  AppendReportLine(report, "%s=%d", "a", 1);
  AppendReportLine(report, "b");
  EXPECT_STREQ(report.text, "a=1\r\nb\r\n");
  // "a=1" and "b" take 3 + 2 and 1 + 2 characters; the terminator is not counted.
  EXPECT_EQ(report.length, 8);
}

TEST(ReportBufferTest, KeepsLinesUpToTheScratchAreaAndDropsLongerOrEmpty) {
  const struct {
    std::size_t characters;
    bool kept;
  } kCases[] = {{1023, true}, {1024, false}, {5000, false}, {0, false}};
  for (const auto& c : kCases) {
    // Each case starts with an empty buffer, so the line of 1024 characters is dropped for its own
    // length although the capacity of 4096 would hold it.
    ReportBuffer report;
    const std::string line(c.characters, 'x');
    AppendReportLine(report, "%s", line.c_str());
    EXPECT_EQ(report.length, c.kept ? static_cast<int>(c.characters) + 2 : 0)
        << c.characters;
    EXPECT_EQ(report.text[report.length], '\0');
  }
}

TEST(ReportBufferTest, FullReportDropsWholeLinesAndStillTakesShorterOnes) {
  ReportBuffer report;
  AppendReportLine(report, "header");
  // 8 + 39 * 100 = 3908 characters.
  const std::string early(98, 'e');
  for (int i = 0; i < 39; ++i) AppendReportLine(report, "%s", early.c_str());
  ASSERT_EQ(report.length, 3908);
  // The text may grow to 4094 characters: 3908 + 185 + 2 is one too many.
  const std::string before(report.text, report.length);
  AppendReportLine(report, "%s", std::string(185, 'd').c_str());
  EXPECT_EQ(std::string(report.text, report.length), before);
  EXPECT_EQ(report.text[report.length], '\0');

  // One character less fits exactly: 3908 + 184 + 2 = 4094. That it is accepted also shows that a
  // dropped line does not close the report to later ones.
  const std::string last(184, 'l');
  AppendReportLine(report, "%s", last.c_str());
  EXPECT_EQ(report.length, 4094);
  EXPECT_EQ(std::string(report.text, report.length),
            before + last + "\r\n");
  EXPECT_EQ(report.text[4094], '\0');

  // Even one character needs three with its CR LF, so the full report stays as it is.
  AppendReportLine(report, "z");
  EXPECT_EQ(report.length, 4094);
  EXPECT_EQ(std::strncmp(report.text, "header\r\n", 8), 0);
}

}  // namespace
}  // namespace qv
