/*
 * Quotes text as one shell word, and runs a command through the shell, collecting its standard
 * output and exit status.
 */
#include "testing/command.h"

#include <sys/wait.h>

#include <cstdio>

namespace marrowkit::testing {

std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and reopens them: a'b becomes 'a'\''b'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

CommandResult run_command(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, ""};
  std::string output;
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  const int status = ::pclose(pipe);
  // Ending by a signal gives -1, with the output read so far.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace marrowkit::testing
