/*
 * Runs a callable on a joined pthread with a chosen stack size and carries its exception back
 * through a shared Work record.
 */
#include "src/util/stack_thread.h"

#include <pthread.h>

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
    // An exception leaving the thread's start function would terminate the program, so it is
    // stored for the joining thread.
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
  // The new thread uses `work` by address, so it must end before `work` is read or destroyed.
  pthread_join(thread, nullptr);
  if (work.fault) std::rethrow_exception(work.fault);
  return true;
}

}  // namespace marrowkit
