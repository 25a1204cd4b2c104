/*
 * Passes tasks from spawning threads to pthread workers and carries their end back. spawn queues a
 * job together with a state it shares with the returned handle; a worker takes the job, runs it
 * and marks that state done, which wakes join. The runtime's mutex guards the queue and the stop
 * flag, while every task's state has its own, so waiting for a task does not hold up the queue.
 */
#include "src/runtime/processing_runtime.h"

#include <algorithm>
#include <fstream>
#include <string>

namespace marrowkit {

std::exception_ptr JoinHandle::join() {
  std::unique_lock lock(state_->mutex);
  // The predicate lets a join that comes after the task's end return at once, though its
  // notification has long passed.
  state_->done_signal.wait(lock, [&] { return state_->done; });
  return state_->exception;
}

namespace {

// The number in a one-number file of /proc/sys, if readable.
std::optional<std::uint64_t> proc_number(const char* path) {
  std::ifstream file(path);
  std::uint64_t value = 0;
  if (file >> value) return value;
  return std::nullopt;
}

// How many threads the system can run at once at most: every thread takes
// a process ID and counts against the kernel's thread limit.
std::optional<std::uint64_t> system_thread_limit() {
  std::optional<std::uint64_t> limit;
  for (const char* path : {"/proc/sys/kernel/threads-max", "/proc/sys/kernel/pid_max"}) {
    // The first readable value becomes the limit, and a later one can only lower it: 100000 and
    // then 32768 gives 32768. With neither file readable there is no limit to check.
    if (const std::optional<std::uint64_t> value = proc_number(path)) limit = std::min(limit.value_or(*value), *value);
  }
  return limit;
}

}  // namespace

std::expected<std::unique_ptr<ProcessingRuntime>, RuntimeStartError> ProcessingRuntime::start(std::uint64_t threads,
                                                                                              std::size_t stack_bytes) {
  if (threads == 0) threads = 1;
  if (const std::optional<std::uint64_t> limit = system_thread_limit(); limit && threads > *limit) {
    return std::unexpected(RuntimeStartError{.system_limit = *limit, .started = 0, .cause = std::nullopt});
  }
  std::unique_ptr<ProcessingRuntime> runtime(new ProcessingRuntime());
  pthread_attr_t attributes;
  if (const int error = pthread_attr_init(&attributes); error != 0) {
    return std::unexpected(
        RuntimeStartError{.system_limit = std::nullopt, .started = 0, .cause = IoError::from_errno(error)});
  }
  pthread_attr_setstacksize(&attributes, stack_bytes);
  for (std::uint64_t i = 0; i < threads; ++i) {
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, &ProcessingRuntime::worker_main, runtime.get());
    if (error != 0) {
      pthread_attr_destroy(&attributes);
      // Joins the workers already started.
      runtime.reset();
      return std::unexpected(
          RuntimeStartError{.system_limit = std::nullopt, .started = i, .cause = IoError::from_errno(error)});
    }
    pthread_setname_np(thread, std::string(kThreadName).substr(0, 15).c_str());
    // Recorded only once created, so stop() joins exactly the threads that exist, also when a
    // later one is refused.
    runtime->workers_.push_back(thread);
  }
  pthread_attr_destroy(&attributes);
  return runtime;
}

ProcessingRuntime::~ProcessingRuntime() {
  stop();
}

void ProcessingRuntime::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  jobs_signal_.notify_all();
  // The workers use the mutex, the queue and the signal, so they must have ended before these
  // members are destroyed.
  for (pthread_t thread : workers_) pthread_join(thread, nullptr);
  workers_.clear();
}

JoinHandle ProcessingRuntime::spawn(std::function<void()> task) {
  auto state = std::make_shared<JoinHandle::State>();
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(Job{std::move(task), state});
  }
  jobs_signal_.notify_one();
  return JoinHandle(std::move(state));
}

void* ProcessingRuntime::worker_main(void* self) {
  static_cast<ProcessingRuntime*>(self)->work();
  return nullptr;
}

void ProcessingRuntime::work() {
  for (;;) {
    Job job;
    {
      // The lock covers only taking the job, so the other workers can take theirs while this one
      // runs.
      std::unique_lock lock(mutex_);
      jobs_signal_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and every queued task has run
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    std::exception_ptr exception;
    try {
      job.task();
    } catch (...) {
      exception = std::current_exception();
    }
    job.task = nullptr;  // release what the task captured before reporting the end
    {
      std::lock_guard lock(job.state->mutex);
      job.state->done = true;
      job.state->exception = exception;
    }
    // The job holds its own share of the state, so the signal still exists here even if the handle
    // was dropped.
    job.state->done_signal.notify_all();
  }
}

}  // namespace marrowkit
