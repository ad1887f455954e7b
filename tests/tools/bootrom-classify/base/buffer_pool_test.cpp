#include "buffer_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace bootrom_classify {
namespace {

TEST(BufferPool, GivesBackEmptyBuffersWithTheirRoom) {
  BufferPool pool(2);
  EXPECT_TRUE(pool.take().empty());
  std::string used(100000, 'x');
  const char* memory = used.data();
  pool.give(std::move(used));
  const std::string again = pool.take();
  EXPECT_TRUE(again.empty());
  EXPECT_EQ(again.data(), memory);  // the same memory, not a copy
  EXPECT_GE(again.capacity(), 100000u);
}

TEST(BufferPool, KeepsNoHugeBufferAndNoMoreThanItsCapacity) {
  BufferPool pool(2);
  pool.give(std::string(BufferPool::kKeptBytes + 1, 'x'));
  EXPECT_EQ(pool.take().capacity(), std::string().capacity());
  for (int i = 0; i < 3; ++i) pool.give(std::string(1000, 'x'));
  EXPECT_GE(pool.take().capacity(), 1000u);
  EXPECT_GE(pool.take().capacity(), 1000u);
  EXPECT_EQ(pool.take().capacity(), std::string().capacity());  // the third was freed
}

// Under the thread sanitizer this shows that take and give may race.
TEST(BufferPool, TakesAndGivesOnManyThreadsAtOnce) {
  BufferPool pool(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&pool, t] {
      for (int i = 0; i < 2000; ++i) {
        std::string buffer = pool.take();
        ASSERT_TRUE(buffer.empty());
        buffer.assign(64 + t, 'x');
        pool.give(std::move(buffer));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // As many strings as were in flight at once are kept (one when the threads happened to
  // run one after another), never more than the pool's capacity.
  int kept = 0;
  for (int i = 0; i < 5; ++i) kept += pool.take().capacity() >= 64u ? 1 : 0;
  EXPECT_GE(kept, 1);
  EXPECT_LE(kept, 4);
}

}  // namespace
}  // namespace bootrom_classify
