#include "src/util/weighted_semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace marrowkit {
namespace {

using namespace std::chrono_literals;

// A thread that takes `units` and keeps them until released.
class Holder {
 public:
  Holder(WeightedSemaphore& semaphore, std::uint64_t units)
      : thread_([=, this, &semaphore] {
          requesting_ = true;
          auto permit = semaphore.acquire(units);
          granted_ = true;
          while (!released_) std::this_thread::sleep_for(1ms);
        }) {}
  ~Holder() {
    release();
  }

  // Whether the units were granted within a short wait after the thread
  // came to its request (a false answer is only as sure as the wait is
  // long).
  bool granted_soon() const {
    while (!requesting_) std::this_thread::sleep_for(1ms);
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
  std::atomic<bool> requesting_{false};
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
  Holder first(semaphore, 6);
  ASSERT_TRUE(first.wait_granted());
  // 8 does not fit beside 6; 3 would, but waits its turn behind 8.
  Holder eight(semaphore, 8);
  EXPECT_FALSE(eight.granted_soon());
  Holder three(semaphore, 3);
  if (three.granted_soon()) {
    first.release();  // lets the 8 through, so that the test ends
    FAIL() << "3 was served before the earlier request for 8";
  }
  first.release();
  EXPECT_TRUE(eight.wait_granted());
  // Now 3 does not fit beside 8.
  EXPECT_FALSE(three.granted_soon());
  eight.release();
  EXPECT_TRUE(three.wait_granted());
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
