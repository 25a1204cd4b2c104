// Interruption of the program by a signal (SIGINT, SIGTERM or SIGHUP), and
// what the code that puts files in place does so that an interruption
// leaves nothing of them behind.
//
// The front end waits for those signals on a thread of its own, so no code
// runs in a signal handler. On one it calls take_over_for_interruption(),
// which waits until no InterruptionGuard is held, removes every file
// registered for removal and then keeps each later guard waiting for as
// long as it is held, which the front end does until the process has
// exited: nothing is put in place or left behind after that point.
//
// Code that makes a named temporary file registers it while it exists;
// code whose steps must not be cut apart (giving a file its final name,
// creating a name and removing it at once) holds a guard across them.
#ifndef MARROWKIT_SRC_UTIL_INTERRUPTION_H_
#define MARROWKIT_SRC_UTIL_INTERRUPTION_H_

#include <filesystem>
#include <mutex>
#include <utility>

namespace marrowkit {

// What has become of the run's output file, for the interruption message.
enum class OutputState {
  // Not touched yet: whatever was there before is intact.
  kUntouched,
  // Being written in place (a device or FIFO): what it got is incomplete.
  kBeingWritten,
  // The new output has replaced the previous one.
  kReplaced,
};

class InterruptionGuard {
 public:
  // Waits while an interruption is being handled.
  InterruptionGuard();
  InterruptionGuard(const InterruptionGuard&) = delete;
  InterruptionGuard& operator=(const InterruptionGuard&) = delete;

  // `path` is removed should the program be interrupted before forget()
  // is called with it.
  void remove_on_interruption(const std::filesystem::path& path);
  void forget(const std::filesystem::path& path);
  void set_output_state(OutputState state);

 private:
  std::unique_lock<std::mutex> lock_;
};

// Holds off every guard for as long as it lives.
class InterruptionTakeover {
 public:
  OutputState output_state() const {
    return output_state_;
  }

 private:
  friend InterruptionTakeover take_over_for_interruption();
  InterruptionTakeover(std::unique_lock<std::mutex> lock, OutputState output_state)
      : lock_(std::move(lock)), output_state_(output_state) {}

  std::unique_lock<std::mutex> lock_;
  OutputState output_state_;
};

// Waits for the guards held, removes the registered files and forgets them.
InterruptionTakeover take_over_for_interruption();

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_UTIL_INTERRUPTION_H_
