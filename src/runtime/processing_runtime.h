// ProcessingRuntime: the worker threads that run the per-file tasks of one
// run. A fixed number of named threads with ordinary stacks (kStackSize)
// take tasks from one queue in the order they were spawned. Work that
// blocks (file reads, spilled buffer I/O) simply runs in place on the
// worker.
//
// Starting fails, with no worker left running, when the number asked for is
// more than the system can run at once (its thread and process-ID limits)
// or when the system refuses one of the threads.
//
// Destruction stops the workers after the queued tasks have run and waits
// until every thread has ended.
#ifndef MARROWKIT_SRC_RUNTIME_PROCESSING_RUNTIME_H_
#define MARROWKIT_SRC_RUNTIME_PROCESSING_RUNTIME_H_

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "src/util/io_error.h"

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

// Why the workers could not be started.
struct RuntimeStartError {
  // Set when the number asked for exceeds the system's limit, which is
  // then this; nothing was started.
  std::optional<std::uint64_t> system_limit;
  // How many workers had started before the system refused the next one.
  std::uint64_t started = 0;
  // The system's reason for refusing it.
  std::optional<IoError> cause;
};

class ProcessingRuntime {
 public:
  // 8 MiB: 4 MiB that any task may take (the shader parser's depth limits
  // are measured against it; the other libraries take at most 167 KiB on a
  // fresh thread: libimagequant with OpenMP, then zopfli's 37 KiB, FFmpeg's
  // 23 KiB), with as much again to spare. A sound whose codebooks need
  // more for libvorbis's work arrays is decoded on a thread of its own
  // (audio_file.h). Stack memory is reserved, not committed, until it is
  // touched.
  static constexpr std::size_t kStackSize = std::size_t{8} << 20;
  // The workers' name, cut to the 15 bytes a Linux thread name may hold.
  static constexpr const char* kThreadName = "marrowkiter-worker";

  // Starts `threads` workers (at least 1) with stacks of `stack_bytes`.
  static std::expected<std::unique_ptr<ProcessingRuntime>, RuntimeStartError> start(
      std::uint64_t threads, std::size_t stack_bytes = kStackSize);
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
  ProcessingRuntime() = default;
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
