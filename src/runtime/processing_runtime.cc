#include "src/runtime/processing_runtime.h"

#include <cstring>
#include <string>

#include "src/util/internal_error.h"

namespace marrowkit {

std::exception_ptr JoinHandle::join() {
  std::unique_lock lock(state_->mutex);
  state_->done_signal.wait(lock, [&] { return state_->done; });
  return state_->exception;
}

ProcessingRuntime::ProcessingRuntime(std::size_t threads) {
  if (threads == 0) threads = 1;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) internal_error("Could not build the processing runtime");
  pthread_attr_setstacksize(&attributes, kStackSize);
  workers_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, &ProcessingRuntime::worker_main, this);
    if (error != 0) {
      pthread_attr_destroy(&attributes);
      stop();  // join the workers already started
      internal_error(std::string("Could not build the processing runtime: ") + std::strerror(error));
    }
    pthread_setname_np(thread, std::string(kThreadName).substr(0, 15).c_str());
    workers_.push_back(thread);
  }
  pthread_attr_destroy(&attributes);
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
    job.state->done_signal.notify_all();
  }
}

}  // namespace marrowkit
