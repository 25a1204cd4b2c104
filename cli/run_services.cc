/*
 * Wires a run to the real parser, library and input; the clock pointer refers to a static object,
 * so it outlives the returned struct.
 */
#include <unistd.h>

#include "cli/run_with_options.h"

namespace marrowkit::cli {

RunServices default_run_services() {
  return RunServices{
      .parse_options = [](std::string_view text) { return deserialize_pressle_options(text); },
      .run = marrowkit::run,
      .clock = &steady_status_clock(),
      .stdin_fd = STDIN_FILENO,
  };
}

}  // namespace marrowkit::cli
