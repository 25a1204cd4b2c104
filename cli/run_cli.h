// The program's start-up: presentation defaults, flags, help and version
// output, the logger, the banner, and then the run with the chosen options
// source. Exit codes: 0 after help or version, 1 for a bad command line,
// otherwise the run's; 70 when an internal error stops the program; 128
// plus the signal number after SIGINT, SIGTERM or SIGHUP.
#ifndef MARROWKIT_CLI_RUN_CLI_H_
#define MARROWKIT_CLI_RUN_CLI_H_

#include <functional>
#include <span>
#include <string>

#include "cli/terminal_title.h"

namespace marrowkit::cli {

inline constexpr int kExitBadCommandLine = 1;
inline constexpr int kExitInternalError = 70;

// Runs the program with `args` (without the program name).
int run_cli(TerminalTitle title, std::span<const std::string> args);

// Runs `body` and returns its exit code; an exception escaping it (an
// InternalError, say) is logged, or written to standard error before the
// logger exists, and gives kExitInternalError.
int run_reporting_internal_errors(const std::function<int()>& body);

// The whole program: closed standard descriptors opened on /dev/null, the
// answer to interrupting signals, the title state, run_cli, and an internal
// error escaping it logged (or written to standard error before the logger
// exists) with exit status 70.
int program_main(int argc, char** argv);

}  // namespace marrowkit::cli

#endif  // MARROWKIT_CLI_RUN_CLI_H_
