// Shell commands run from tests: an external checker (Java, unzip) and
// what it printed.
#ifndef MARROWKIT_TESTING_COMMAND_H_
#define MARROWKIT_TESTING_COMMAND_H_

#include <string>

namespace marrowkit::testing {

struct CommandResult {
  // The exit status; -1 when the command could not be started or did not
  // exit normally.
  int exit_status;
  // Everything it wrote to standard output.
  std::string output;
};

// Runs `command` with /bin/sh and waits for it.
CommandResult run_command(const std::string& command);
// `text` as one shell word in single quotes.
std::string shell_quote(const std::string& text);

}  // namespace marrowkit::testing

#endif  // MARROWKIT_TESTING_COMMAND_H_
