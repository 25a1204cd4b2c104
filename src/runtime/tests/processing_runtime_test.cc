#include "src/runtime/processing_runtime.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace marrowkit {
namespace {

TEST(ProcessingRuntime, RunsEveryTaskOnNamedWorkersWithLargeStacks) {
  ProcessingRuntime runtime(3);
  // Three tasks that wait for each other: three workers at least.
  {
    std::latch all_running(3);
    std::vector<JoinHandle> waiting;
    for (int i = 0; i < 3; ++i) waiting.push_back(runtime.spawn([&] { all_running.arrive_and_wait(); }));
    for (JoinHandle& handle : waiting) EXPECT_EQ(handle.join(), nullptr);
  }
  std::mutex mutex;
  std::set<pthread_t> threads;
  std::atomic<int> ran{0};
  std::vector<JoinHandle> handles;
  std::vector<std::string> names(50);
  std::vector<std::size_t> stacks(50);
  for (std::size_t i = 0; i < 50; ++i) {
    handles.push_back(runtime.spawn([&, i] {
      {
        std::lock_guard lock(mutex);
        threads.insert(pthread_self());
      }
      char name[16] = {};
      pthread_getname_np(pthread_self(), name, sizeof name);
      names[i] = name;
      pthread_attr_t attributes;
      pthread_getattr_np(pthread_self(), &attributes);
      pthread_attr_getstacksize(&attributes, &stacks[i]);
      pthread_attr_destroy(&attributes);
      ++ran;
    }));
  }
  for (JoinHandle& handle : handles) EXPECT_EQ(handle.join(), nullptr);
  EXPECT_EQ(ran.load(), 50);
  // Three at most.
  EXPECT_LE(threads.size(), 3u);
  for (std::size_t i = 0; i < 50; ++i) {
    EXPECT_EQ(names[i], "marrowkiter-wor");
    EXPECT_GE(stacks[i], ProcessingRuntime::kStackSize);
  }
}

TEST(ProcessingRuntime, ThrowingTaskEndsAbnormallyAndOthersGoOn) {
  ProcessingRuntime runtime(1);
  JoinHandle failing = runtime.spawn([] { throw std::runtime_error("boom"); });
  std::atomic<bool> later_ran{false};
  JoinHandle later = runtime.spawn([&] { later_ran = true; });
  std::exception_ptr exception = failing.join();
  ASSERT_NE(exception, nullptr);
  EXPECT_THROW(std::rethrow_exception(exception), std::runtime_error);
  EXPECT_EQ(later.join(), nullptr);
  EXPECT_TRUE(later_ran);
}

TEST(ProcessingRuntime, DestructionRunsQueuedTasksFirst) {
  std::atomic<int> ran{0};
  {
    ProcessingRuntime runtime(2);
    for (int i = 0; i < 20; ++i) runtime.spawn([&] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 20);
}

}  // namespace
}  // namespace marrowkit
