/*
 * Checks a queue that hands notices from a poster to a consumer. They come out in posting order
 * whether taken by Wait or by TryTake, which returns false once the queue is empty. Close refuses
 * later posts but lets Wait deliver what is already queued before it returns false.
 */
#include "platform/notice_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace qv {
namespace {

TEST(NoticeQueueTest, DeliversInPostingOrder) {
  NoticeQueue queue;
  EXPECT_TRUE(queue.Post(1025, 0, 0));
  EXPECT_TRUE(queue.Post(1025, 7, 1));
  EXPECT_TRUE(queue.Post(1030, 0, -2));
  Notice notice{};
  ASSERT_TRUE(queue.Wait(&notice));
  EXPECT_EQ(notice.message, 1025u);
  EXPECT_EQ(notice.lParam, 0);
  ASSERT_TRUE(queue.TryTake(&notice));
  EXPECT_EQ(notice.wParam, 7u);
  EXPECT_EQ(notice.lParam, 1);
  ASSERT_TRUE(queue.Wait(&notice));
  EXPECT_EQ(notice.message, 1030u);
  EXPECT_EQ(notice.lParam, -2);
  EXPECT_FALSE(queue.TryTake(&notice));
}

TEST(NoticeQueueTest, CloseDrainsThenEnds) {
  NoticeQueue queue;
  queue.Post(1025, 0, 1);
  queue.Close();
  EXPECT_FALSE(queue.Post(1025, 0, 2));
  Notice notice{};
  ASSERT_TRUE(queue.Wait(&notice));
  EXPECT_EQ(notice.lParam, 1);
  EXPECT_FALSE(queue.Wait(&notice));
}

TEST(NoticeQueueTest, CloseWakesAWaitingConsumer) {
  NoticeQueue queue;
  // Starts true so that only a Wait that returned false can satisfy the last check.
  bool delivered = true;
  std::thread consumer([&] {
    Notice notice{};
    delivered = queue.Wait(&notice);
  });
  // Give the consumer time to block; the test is right either way.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  queue.Close();
  consumer.join();
  EXPECT_FALSE(delivered);
}

}  // namespace
}  // namespace qv
