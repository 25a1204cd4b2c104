// ProcessingRuntime: the worker threads that run the per-file tasks of one
// run. A fixed number of named threads with 4 MiB stacks take tasks from
// one queue in the order they were spawned. Work that blocks (file reads,
// spilled buffer I/O) simply runs in place on the worker.
//
// Destruction stops the workers after the queued tasks have run and waits
// until every thread has ended.
#ifndef MARROWKIT_SRC_RUNTIME_PROCESSING_RUNTIME_H_
#define MARROWKIT_SRC_RUNTIME_PROCESSING_RUNTIME_H_

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace marrowkit {

// Waits for one spawned task. A task that ended by throwing yields the
// exception from join() instead of rethrowing it.
class JoinHandle {
 public:
  // Blocks until the task has ended; returns the exception that ended it,
  // or nullptr when it returned normally.
  std::exception_ptr join();

 private:
  friend class ProcessingRuntime;
  struct State {
    std::mutex mutex;
    std::condition_variable done_signal;
    bool done = false;
    std::exception_ptr exception;
  };
  explicit JoinHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

class ProcessingRuntime {
 public:
  static constexpr std::size_t kStackSize = 4 * 1024 * 1024;
  // The workers' name, cut to the 15 bytes a Linux thread name may hold.
  static constexpr const char* kThreadName = "marrowkiter-worker";

  // Starts `threads` workers (at least 1). A thread that cannot be started
  // is an internal error.
  explicit ProcessingRuntime(std::size_t threads);
  ~ProcessingRuntime();
  ProcessingRuntime(const ProcessingRuntime&) = delete;
  ProcessingRuntime& operator=(const ProcessingRuntime&) = delete;

  // Queues `task` to run on a worker.
  JoinHandle spawn(std::function<void()> task);

 private:
  struct Job {
    std::function<void()> task;
    std::shared_ptr<JoinHandle::State> state;
  };
  static void* worker_main(void* self);
  // Stops the workers once the queue is empty and joins them; idempotent.
  void stop();
  void work();

  std::mutex mutex_;
  std::condition_variable jobs_signal_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::vector<pthread_t> workers_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_RUNTIME_PROCESSING_RUNTIME_H_
