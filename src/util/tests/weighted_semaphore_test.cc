#include "src/util/weighted_semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace marrowkit {
namespace {

using namespace std::chrono_literals;

// A thread that takes `units` and keeps them until released.
class Holder {
 public:
  Holder(WeightedSemaphore& semaphore, std::uint64_t units, std::vector<int>* order = nullptr, int name = 0,
         std::mutex* order_mutex = nullptr)
      : thread_([=, this, &semaphore] {
          auto permit = semaphore.acquire(units);
          if (order != nullptr) {
            std::lock_guard lock(*order_mutex);
            order->push_back(name);
          }
          granted_ = true;
          while (!released_) std::this_thread::sleep_for(1ms);
        }) {}
  ~Holder() {
    release();
  }

  // Whether the units were granted within a short wait (a false answer is
  // only as sure as the wait is long).
  bool granted_soon() const {
    for (int i = 0; i < 50 && !granted_; ++i) std::this_thread::sleep_for(1ms);
    return granted_;
  }
  bool wait_granted() const {
    while (!granted_) std::this_thread::sleep_for(1ms);
    return true;
  }
  void release() {
    released_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> granted_{false};
  std::atomic<bool> released_{false};
  std::thread thread_;
};

TEST(WeightedSemaphore, GrantsWhatFitsBesideTheHeldUnits) {
  WeightedSemaphore semaphore(10);
  Holder six(semaphore, 6);
  ASSERT_TRUE(six.wait_granted());
  Holder four(semaphore, 4);
  EXPECT_TRUE(four.wait_granted());
  Holder one(semaphore, 1);
  EXPECT_FALSE(one.granted_soon());
  four.release();
  EXPECT_TRUE(one.wait_granted());
}

TEST(WeightedSemaphore, ServesRequestsInTheOrderTheyCame) {
  WeightedSemaphore semaphore(10);
  std::mutex mutex;
  std::vector<int> order;
  Holder first(semaphore, 6);
  ASSERT_TRUE(first.wait_granted());
  // 8 does not fit; 1 would, but waits its turn behind 8.
  Holder eight(semaphore, 8, &order, 8, &mutex);
  EXPECT_FALSE(eight.granted_soon());
  Holder one(semaphore, 1, &order, 1, &mutex);
  EXPECT_FALSE(one.granted_soon());
  first.release();
  ASSERT_TRUE(one.wait_granted());
  std::lock_guard lock(mutex);
  EXPECT_EQ(order, (std::vector<int>{8, 1}));
}

TEST(WeightedSemaphore, ARequestAboveTheCapacityRunsAlone) {
  WeightedSemaphore semaphore(10);
  {
    Holder small(semaphore, 1);
    ASSERT_TRUE(small.wait_granted());
    Holder huge(semaphore, 1000);
    EXPECT_FALSE(huge.granted_soon());
    small.release();
    ASSERT_TRUE(huge.wait_granted());
    Holder after(semaphore, 1);
    EXPECT_FALSE(after.granted_soon());
    huge.release();
    EXPECT_TRUE(after.wait_granted());
  }
  // Everything was given back: the whole capacity is free again.
  auto all = semaphore.acquire(10);
}

TEST(WeightedSemaphore, ManyThreadsNeverHoldMoreThanTheCapacity) {
  WeightedSemaphore semaphore(16);
  std::atomic<std::uint64_t> held{0};
  std::atomic<std::uint64_t> most{0};
  std::vector<std::thread> threads;
  for (std::uint64_t t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        const std::uint64_t units = 1 + (t + static_cast<std::uint64_t>(i)) % 7;
        auto permit = semaphore.acquire(units);
        const std::uint64_t now = held += units;
        std::uint64_t seen = most;
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        held -= units;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_LE(most.load(), 16u);
}

}  // namespace
}  // namespace marrowkit
