/*
 * Wraps getenv and isatty; process_env copies the value, so later environment changes do not
 * affect the returned string.
 */
#include "cli/environment.h"

#include <unistd.h>

#include <cstdlib>

namespace marrowkit::cli {

std::optional<std::string> process_env(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool is_terminal(int fd) {
  return ::isatty(fd) == 1;
}

}  // namespace marrowkit::cli
