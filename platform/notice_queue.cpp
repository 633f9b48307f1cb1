#include "platform/notice_queue.h"

namespace qv {

bool NoticeQueue::Post(std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam) {
  // The consumer is woken under the lock: once it has taken a run's last
  // notice it may let the queue go, and a poster still inside notify_one()
  // after the unlock would touch freed memory.
  std::lock_guard<std::mutex> hold(lock_);
  if (closed_) return false;
  notices_.push_back(Notice{message, wParam, lParam});
  posted_.notify_one();
  return true;
}

bool NoticeQueue::Wait(Notice* notice) {
  std::unique_lock<std::mutex> hold(lock_);
  posted_.wait(hold, [this] { return closed_ || !notices_.empty(); });
  if (notices_.empty()) return false;
  *notice = notices_.front();
  notices_.pop_front();
  return true;
}

bool NoticeQueue::TryTake(Notice* notice) {
  std::lock_guard<std::mutex> hold(lock_);
  if (notices_.empty()) return false;
  *notice = notices_.front();
  notices_.pop_front();
  return true;
}

void NoticeQueue::Close() {
  std::lock_guard<std::mutex> hold(lock_);
  closed_ = true;
  posted_.notify_all();
}

}  // namespace qv
