// Running a piece of work on a thread of its own whose stack has a given
// size, for work whose depth of recursion (or stack use) follows its input
// rather than any fixed limit, and the stack left on the calling thread.
#ifndef MARROWKIT_SRC_UTIL_STACK_THREAD_H_
#define MARROWKIT_SRC_UTIL_STACK_THREAD_H_

#include <cstddef>
#include <functional>

namespace marrowkit {

// Runs `body` on a new thread with a stack of `stack_bytes` and waits for
// it to end; an exception escaping `body` is rethrown here. Returns false,
// without running `body`, when no such thread can be made.
bool run_on_stack_of(std::size_t stack_bytes, const std::function<void()>& body);

// The bytes of stack below the caller's frame on the calling thread (its
// guard page not counted); 0 when the system does not tell.
std::size_t stack_left();

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_UTIL_STACK_THREAD_H_
