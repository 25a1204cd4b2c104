// The program's answer to SIGINT, SIGTERM and SIGHUP: one log line saying
// what the interrupted run leaves behind, and exit status 128 plus the
// signal number. Nothing runs in a signal handler: the signals are blocked
// in every thread and one thread of their own waits for them, so the
// answer may take the lock that keeps an interruption from cutting a file
// operation apart (see InterruptionGuard); the named temporary files are
// removed then.
#ifndef MARROWKIT_CLI_INTERRUPTION_SIGNALS_H_
#define MARROWKIT_CLI_INTERRUPTION_SIGNALS_H_

#include <string>

#include "src/util/interruption.h"

namespace marrowkit::cli {

// Blocks the three signals in the calling thread, and so in every thread it
// starts later, and starts the thread that waits for them. Call before any
// other thread is started.
void handle_interruption_signals();

// The line logged for an interruption by `signal_number` with the output in
// `state`.
std::string interruption_message(int signal_number, OutputState state);

}  // namespace marrowkit::cli

#endif  // MARROWKIT_CLI_INTERRUPTION_SIGNALS_H_
