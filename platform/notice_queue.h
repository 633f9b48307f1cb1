// A NoticeTarget for builds without a window: posted notices wait in a queue
// until the consuming thread (the command line, a test) takes them, in the
// order they were posted.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/platform.h"

namespace qv {

struct Notice {
  std::uint32_t message;
  std::uintptr_t wParam;
  std::intptr_t lParam;
};

class NoticeQueue : public NoticeTarget {
 public:
  // Queues the notice and wakes a waiting consumer; false once closed.
  bool Post(std::uint32_t message, std::uintptr_t wParam,
            std::intptr_t lParam) override;

  // Waits for the oldest notice and moves it into *notice. False when the
  // queue is closed and every notice posted before has been taken.
  bool Wait(Notice* notice);

  // The oldest notice without waiting; false when none is queued.
  bool TryTake(Notice* notice);

  // Refuses later posts and wakes every waiting consumer; notices already
  // queued are still delivered.
  void Close();

 private:
  std::mutex lock_;
  std::condition_variable posted_;
  std::deque<Notice> notices_;
  bool closed_ = false;
};

}  // namespace qv
