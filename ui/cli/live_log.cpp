/*
 * Runs an estimation on a worker thread while the calling thread waits on a notice queue and
 * prints the log text that has gathered. The overloads narrow down to the last one, which owns the
 * queue, the thread and the loop.
 */
#include "ui/cli/live_log.h"

#include <thread>

#include "platform/notice_queue.h"

namespace qv::cli {

std::string TerminalText(const std::string& logText) {
  std::string text;
  text.reserve(logText.size());
  for (std::size_t i = 0; i < logText.size(); ++i) {
    // Drops a CR only when an LF follows: "a\r\nb\r" becomes "a\nb\r".
    if (logText[i] == '\r' && i + 1 < logText.size() && logText[i + 1] == '\n') {
      continue;
    }
    text += logText[i];
  }
  return text;
}

void RunWithLiveLog(EstimationContext& context, RunRecord& record,
                    std::FILE* out) {
  RunWorkerWithLiveLog(
      context, [&context, &record] { RunEstimation(context, &record); },
      out);
}

void RunWorkerWithLiveLog(EstimationContext& context,
                          const std::function<void()>& run, std::FILE* out) {
  RunWorkerWithLiveLog(context, run, [out](const std::string& text) {
    std::fputs(text.c_str(), out);
    std::fflush(out);
  });
}

void RunWorkerWithLiveLog(EstimationContext& context,
                          const std::function<void()>& run,
                          const std::function<void(const std::string&)>& print) {
  NoticeQueue notices;
  context.m_notifyWindow = &notices;
  // The worker is joined so that the queue and the context it posts to
  // outlive its last notice.
  std::thread worker(run);
  Notice notice;
  std::string pending;
  while (notices.Wait(&notice)) {
    context.TakePendingText(pending);
    print(TerminalText(pending));
    // Tested after the printing, so the text that came with the last notice is not lost. A run
    // that never posts this notice would keep the loop waiting.
    if (notice.message == WM_LOG_UPDATE && notice.lParam == kLogRunEnded) break;
  }
  worker.join();
  // The queue is a local, so the context must not keep its address.
  context.m_notifyWindow = nullptr;
}

}  // namespace qv::cli
