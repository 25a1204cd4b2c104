/*
 * Drives ProcessingRuntime through its public calls: start, spawn, join and destruction. Each test
 * starts its own runtime. Tasks record results in the test body's locals by reference, so a join,
 * or the end of the runtime, has to come before those results are read.
 */
#include "src/runtime/processing_runtime.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <latch>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace marrowkit {
namespace {

TEST(ProcessingRuntime, RunsEveryTaskOnNamedWorkersWithTheirStacks) {
  auto started = ProcessingRuntime::start(3);
  ASSERT_TRUE(started.has_value());
  ProcessingRuntime& runtime = **started;
  // Three tasks that wait for each other: three workers at least.
  {
    // With fewer than three workers, waiting tasks would occupy them all and the latch would never
    // open: the test would hang rather than fail an expectation.
    std::latch all_running(3);
    std::vector<JoinHandle> waiting;
    for (int i = 0; i < 3; ++i) waiting.push_back(runtime.spawn([&] { all_running.arrive_and_wait(); }));
    for (JoinHandle& handle : waiting) EXPECT_EQ(handle.join(), nullptr);
  }
  std::mutex mutex;
  std::set<pthread_t> threads;
  std::atomic<int> ran{0};
  std::vector<JoinHandle> handles;
  // Sized up front so that each task writes only its own element and needs no lock; the set above
  // is changed by all of them and does.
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
    // "marrowkiter-worker" has 18 characters; the first 15 remain, which with the terminator fill
    // the 16-byte array.
    EXPECT_EQ(names[i], "marrowkiter-wor");
    EXPECT_GE(stacks[i], ProcessingRuntime::kStackSize);
  }
}

TEST(ProcessingRuntime, ThrowingTaskEndsAbnormallyAndOthersGoOn) {
  auto started = ProcessingRuntime::start(1);
  ASSERT_TRUE(started.has_value());
  ProcessingRuntime& runtime = **started;
  // On a single worker the second task can run only after this one has thrown, so its completion
  // shows that the thread survived.
  JoinHandle failing = runtime.spawn([] { throw std::runtime_error("boom"); });
  std::atomic<bool> later_ran{false};
  JoinHandle later = runtime.spawn([&] { later_ran = true; });
  std::exception_ptr exception = failing.join();
  // Fatal on failure, because rethrowing a null exception_ptr is undefined behaviour.
  ASSERT_NE(exception, nullptr);
  EXPECT_THROW(std::rethrow_exception(exception), std::runtime_error);
  EXPECT_EQ(later.join(), nullptr);
  EXPECT_TRUE(later_ran);
}

TEST(ProcessingRuntime, DestructionRunsQueuedTasksFirst) {
  std::atomic<int> ran{0};
  {
    // Nothing is joined here: leaving the scope destroys the runtime, and the count outlives it.
    auto runtime = ProcessingRuntime::start(2);
    ASSERT_TRUE(runtime.has_value());
    for (int i = 0; i < 20; ++i) (*runtime)->spawn([&] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 20);
}

// A number of threads the system cannot run, or a thread it refuses, is an
// error to report, with no worker left behind.
TEST(ProcessingRuntime, ThreadsTheSystemCannotStartAreAnError) {
  const auto too_many = ProcessingRuntime::start(std::uint64_t{1} << 62);
  ASSERT_FALSE(too_many.has_value());
  ASSERT_TRUE(too_many.error().system_limit.has_value());
  EXPECT_LT(*too_many.error().system_limit, std::uint64_t{1} << 62);
  EXPECT_EQ(too_many.error().started, 0u);

  // No address space holds a 64 TiB stack.
  const auto refused = ProcessingRuntime::start(2, std::size_t{1} << 46);
  ASSERT_FALSE(refused.has_value());
  // Two workers are within the limit, so the refusal comes from creating the first thread.
  EXPECT_FALSE(refused.error().system_limit.has_value());
  EXPECT_EQ(refused.error().started, 0u);
  ASSERT_TRUE(refused.error().cause.has_value());
  EXPECT_EQ(refused.error().cause->os_code(), EAGAIN);
}

}  // namespace
}  // namespace marrowkit
