// Read access to environment variables. Front-end decisions that depend on
// the environment take an EnvLookup so tests can supply their own
// variables; the program passes process_env.
#ifndef MARROWKIT_CLI_ENVIRONMENT_H_
#define MARROWKIT_CLI_ENVIRONMENT_H_

#include <functional>
#include <optional>
#include <string>

namespace marrowkit::cli {

// The value of a variable (its bytes, possibly not UTF-8), or nullopt when
// it is not defined. A defined but empty variable gives "".
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The process environment (getenv).
std::optional<std::string> process_env(const std::string& name);

// Whether the file descriptor is a terminal (isatty). A closed descriptor
// is no terminal.
bool is_terminal(int fd);

}  // namespace marrowkit::cli

#endif  // MARROWKIT_CLI_ENVIRONMENT_H_
