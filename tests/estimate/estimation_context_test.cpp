/*
 * Checks how the log text is kept, cut and handed from the run to its reader. Appended text goes
 * to the full log and to the pending text, and while m_inReport is set to the result text as well.
 * AppendLog just stores, while AppendLogNotify also posts a notice, upon which the reader takes
 * the whole pending text. The last test runs a writer and a reader on two threads through a
 * NoticeQueue and expects each byte once and in order.
 */
#include "estimate/estimation_context.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/notice_queue.h"

namespace qv {
namespace {

TEST(EstimationContextTest, StartsEmpty) {
  EstimationContext context;
  EXPECT_EQ(context.m_driveCount, 0);
  EXPECT_EQ(context.m_selectedDrive, -1);
  EXPECT_EQ(context.m_notifyWindow, nullptr);
  EXPECT_FALSE(context.m_inReport);
  EXPECT_TRUE(context.m_allText.empty());
  EXPECT_TRUE(context.m_resultText.empty());
  EXPECT_TRUE(context.m_pendingText.empty());
  for (const std::string& name : context.m_driveNames) EXPECT_TRUE(name.empty());
}

TEST(EstimationContextTest, ReportTextAlsoGoesToTheResult) {
  EstimationContext context;
  context.AppendText("progress ");
  context.m_inReport = true;
  context.AppendText("report ");
  // A null text adds nothing to any of the three strings, even inside the report.
  context.AppendText(nullptr);
  context.m_inReport = false;
  context.AppendText("after");
  EXPECT_EQ(context.m_allText, "progress report after");
  EXPECT_EQ(context.m_pendingText, "progress report after");
  EXPECT_EQ(context.m_resultText, "report ");
}

TEST(EstimationContextTest, TakeEmptiesThePendingText) {
  EstimationContext context;
  AppendLog(context, "%d MB/s", 120);
  // The stale contents show that taking replaces the caller's string; the second take must blank
  // it although nothing was pending.
  std::string first = "stale";
  std::string second = "stale";
  context.TakePendingText(first);
  context.TakePendingText(second);
  EXPECT_EQ(first, "120 MB/s");
  EXPECT_EQ(second, "");
  EXPECT_EQ(context.m_allText, "120 MB/s");
}

TEST(EstimationContextTest, OneNoticeDeliversEarlierTextInOrder) {
  EstimationContext context;
  NoticeQueue queue;
  context.m_notifyWindow = &queue;
  AppendLog(context, "%s", "result\r\n");
  Notice notice{};
  // Text stored without a notice waits for the next one. The single notice posted below brings
  // both the result line and the label.
  EXPECT_FALSE(queue.TryTake(&notice)) << "AppendLog must not post";
  AppendLogNotify(context, "label %d: ", 2);

  ASSERT_TRUE(queue.TryTake(&notice));
  EXPECT_EQ(notice.message, WM_LOG_UPDATE);
  EXPECT_EQ(notice.wParam, 0u);
  EXPECT_EQ(notice.lParam, kLogTextPending);
  EXPECT_FALSE(queue.TryTake(&notice));
  std::string shown;
  context.TakePendingText(shown);
  EXPECT_EQ(shown, "result\r\nlabel 2: ");
}

TEST(EstimationContextTest, NotifyWithoutTargetOnlyAppends) {
  EstimationContext context;
  AppendLogNotify(context, "ok.\r\n");
  EXPECT_EQ(context.m_pendingText, "ok.\r\n");
}

// Neither the end of a report nor a take clears the full log or the result, so a second run adds
// to both.
TEST(EstimationContextTest, TextsAccumulateOverRuns) {
  EstimationContext context;
  for (const char* run : {"first", "second"}) {
    AppendLogNotify(context, "%s log, ", run);
    context.m_inReport = true;
    AppendLogNotify(context, "%s report, ", run);
    context.m_inReport = false;
    std::string shown;
    context.TakePendingText(shown);
  }
  EXPECT_EQ(context.m_allText,
            "first log, first report, second log, second report, ");
  EXPECT_EQ(context.m_resultText, "first report, second report, ");
}

struct CutCase {
  const char* name;
  int fill;               // leading ASCII bytes
  const char* tail;       // then this text
  std::size_t expected;   // bytes kept
};

// The buffer holds 1,023 bytes of text; a cut must not split a character.
const CutCase kCutCases[] = {
    {"fits exactly", 1023, "", 1023},
    {"one byte over", 1024, "", 1023},
    {"far over", 5000, "", 1023},
    {"two-byte character ends at the limit", 1021, "\xC3\xA9", 1023},
    {"two-byte character across the limit", 1022, "\xC3\xA9", 1022},
    {"three-byte character ends at the limit", 1020, "\xE3\x81\x82", 1023},
    {"three-byte character across the limit", 1021, "\xE3\x81\x82", 1021},
    {"three-byte character, one byte in", 1022, "\xE3\x81\x82", 1022},
    {"four-byte character ends at the limit", 1019, "\xF0\x9F\x92\xBE", 1023},
    {"four-byte character across the limit", 1020, "\xF0\x9F\x92\xBE", 1020},
    {"whole character, then cut ASCII", 1020, "\xE3\x81\x82xyz", 1023},
};

// For 1022 letters and a three-byte character, 1023 bytes would keep one byte of the character, so
// the cut falls back to 1022. With 1020 letters the character ends exactly at 1023 and stays
// whole.
TEST(EstimationContextTest, LongTextIsCutAtAWholeCharacter) {
  for (const CutCase& c : kCutCases) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string(c.fill, 'a') + c.tail;
    EstimationContext context;
    AppendLog(context, "%s", text.c_str());
    EXPECT_EQ(context.m_allText, text.substr(0, c.expected));
  }
}

// A writer notifying as the run does and a reader handling each notice as the
// dialog does: every byte arrives once, in order, and the end notice last.
TEST(EstimationContextTest, WriterAndReaderThroughAQueue) {
  constexpr int kLines = 20000;
  EstimationContext context;
  NoticeQueue queue;
  context.m_notifyWindow = &queue;

  std::string shown;
  int notices = 0;
  std::thread reader([&] {
    Notice notice{};
    while (queue.Wait(&notice)) {
      ++notices;
      std::string pending;
      // One take may fetch lines whose notices are still queued, so later takes can come back
      // empty. The order holds because each take removes all that is pending.
      context.TakePendingText(pending);
      shown += pending;
      // Checked after the take, so that text still pending when the end notice arrives is not
      // lost.
      if (notice.lParam == kLogRunEnded) break;
    }
  });
  std::thread writer([&] {
    for (int i = 0; i < kLines; ++i) {
      if (i % 3 == 0) {
        AppendLog(context, "%d\r\n", i);
      } else {
        AppendLogNotify(context, "%d\r\n", i);
      }
    }
    // Posted by the writer itself after its last line, which puts the end behind all line notices
    // in the queue.
    queue.Post(WM_LOG_UPDATE, 0, kLogRunEnded);
  });
  writer.join();
  reader.join();

  std::string expected;
  for (int i = 0; i < kLines; ++i) expected += std::to_string(i) + "\r\n";
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(context.m_allText, expected);
  // Every third line, from 0 to 19998, is stored without a notice: (20000 + 2) / 3 = 6667. That
  // leaves 13333 line notices and the one for the end, 13334 in all.
  EXPECT_EQ(notices, kLines - (kLines + 2) / 3 + 1);
}

}  // namespace
}  // namespace qv
