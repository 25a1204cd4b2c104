#include "cli/interruption_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>
#include <thread>

#include "cli/fd_write.h"
#include "cli/logger.h"
#include "logging/log.h"

namespace marrowkit::cli {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::string_view signal_name(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

[[noreturn]] void answer(int signal_number) {
  // Waits for a file operation under way and keeps the rest from starting.
  const InterruptionTakeover takeover = take_over_for_interruption();
  const std::string message = interruption_message(signal_number, takeover.output_state());
  // The last line: a status line still on its way is not written after it.
  if (Logger* logger = installed_logger()) {
    logger->write_last(logging::Level::kError, "marrowkit", message);
  } else {
    write_all(STDERR_FILENO, message + "\n");
  }
  std::fflush(stdout);
  // No destructor runs on the other threads' data; unnamed temporary files
  // go with the process.
  ::_exit(128 + signal_number);
}

}  // namespace

void handle_interruption_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal_number : kSignals) sigaddset(&signals, signal_number);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals] {
    int signal_number = 0;
    while (sigwait(&signals, &signal_number) != 0) {
    }
    answer(signal_number);
  }).detach();
}

std::string interruption_message(int signal_number, OutputState state) {
  std::string message = "Interrupted by ";
  message += signal_name(signal_number);
  switch (state) {
    case OutputState::kUntouched:
      return message + ": the run was stopped, and the previous output file is intact";
    case OutputState::kBeingWritten:
      return message + " while the ZIP was written into the output file, which holds only part of it";
    case OutputState::kReplaced:
      return message + " after the new output file was put in place";
  }
  return message;
}

}  // namespace marrowkit::cli
