/*
 * Runs a callable on a pthread created with a chosen stack size, and measures how much stack the
 * calling thread has left. The caller blocks until the new thread ends, so the record both threads
 * use can live in the caller's frame and carry an exception back.
 */
#include "src/util/stack_thread.h"

#include <pthread.h>

#include <cstdint>
#include <exception>

namespace marrowkit {
namespace {

struct Work {
  const std::function<void()>* body;
  std::exception_ptr fault;
};

void* run_work(void* argument) {
  Work& work = *static_cast<Work*>(argument);
  try {
    (*work.body)();
  } catch (...) {
    // An exception must not leave a pthread start routine, as that would terminate the process.
    work.fault = std::current_exception();
  }
  return nullptr;
}

}  // namespace

bool run_on_stack_of(std::size_t stack_bytes, const std::function<void()>& body) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  Work work{&body, nullptr};
  pthread_t thread;
  const bool started = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                       pthread_create(&thread, &attributes, run_work, &work) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return false;
  // Joining first keeps work alive while the thread uses it, and makes its write to fault visible
  // here.
  pthread_join(thread, nullptr);
  if (work.fault) std::rethrow_exception(work.fault);
  return true;
}

std::size_t stack_left() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  void* lowest = nullptr;
  std::size_t size = 0;
  const bool known = pthread_attr_getstack(&attributes, &lowest, &size) == 0;
  pthread_attr_destroy(&attributes);
  if (!known) return 0;
  // The frame's own address: sanitizers may keep locals elsewhere.
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  const auto bottom = reinterpret_cast<std::uintptr_t>(lowest);
  // The stack grows downwards, so a frame at 0x9000 above a bottom of 0x1000 has 0x8000 bytes
  // left.
  return here > bottom ? here - bottom : 0;
}

}  // namespace marrowkit
