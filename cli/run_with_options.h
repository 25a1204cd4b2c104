// The second half of the front end: reads the options text, has it turned
// into options, runs the pack processing library on a thread of its own
// while the calling thread runs the status task, and turns the outcome
// into the final log line and the exit code:
//   0 processed, 2 options text unreadable, 3 options text invalid,
//   128 processing failed (or refused before the run: an output path that
//   leads to the options file, read by name or as standard input).
// A fault escaping the processing thread (an InternalError, say) is
// rethrown on the calling thread after every queued notification has been
// logged.
#ifndef MARROWKIT_CLI_RUN_WITH_OPTIONS_H_
#define MARROWKIT_CLI_RUN_WITH_OPTIONS_H_

#include <expected>
#include <functional>
#include <optional>
#include <string_view>

#include "cli/options_text.h"
#include "cli/status_clock.h"
#include "cli/terminal_title.h"
#include "src/lib.h"
#include "src/options/options_reader.h"

namespace marrowkit::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitOptionsUnreadable = 2;
inline constexpr int kExitOptionsInvalid = 3;
inline constexpr int kExitProcessingFailed = 128;

using OptionsParser = std::function<std::expected<PressleOptions, OptionsError>(std::string_view text)>;
using RunFunction = std::function<std::expected<void, ProcessingError>(PressleOptions options,
                                                                       std::optional<StatusSender> status_sender)>;

// What a run depends on beyond its options source. The program uses
// default_run_services(); tests put stand-ins in.
struct RunServices {
  OptionsParser parse_options;
  RunFunction run;
  StatusClock* clock = nullptr;
  int stdin_fd = 0;
};

// The options reader, the processing library's run, the steady clock and
// the process's standard input.
RunServices default_run_services();

int run_with_options(OptionsSource source, TerminalTitle title, const RunServices& services);

}  // namespace marrowkit::cli

#endif  // MARROWKIT_CLI_RUN_WITH_OPTIONS_H_
