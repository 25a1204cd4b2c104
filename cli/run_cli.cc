/*
 * Takes the process from its raw arguments to one exit code. program_main sets up descriptors and
 * signals first, then calls run_cli inside run_reporting_internal_errors, so an escaping exception
 * ends as a message and a code. run_cli leaves early for a bad command line, help or version, and
 * otherwise moves the title and the options source into run_with_options. The presentation
 * defaults are worked out before parsing because the bad-command-line path needs a logger too.
 */
#include "cli/run_cli.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <vector>

#include "cli/command_line.h"
#include "cli/environment.h"
#include "cli/fd_write.h"
#include "cli/help_text.h"
#include "cli/interruption_signals.h"
#include "cli/logger.h"
#include "cli/presentation.h"
#include "cli/run_with_options.h"
#include "cli/standard_descriptors.h"
#include "logging/log.h"
#include "src/util/utf8.h"

namespace marrowkit::cli {
namespace {

constexpr std::string_view kTarget = "marrowkit";

void report_internal_error(std::string_view what) {
  std::string message = "Internal error: ";
  message += escape_control_characters(what);
  // A fault can strike before init_logger is reached, for example while the title is created; with
  // no sink installed the message goes straight to the descriptor.
  if (logging::installed_sink() != nullptr) {
    logging::log(logging::Level::kError, kTarget, [&] { return message; });
  } else {
    write_all(STDERR_FILENO, message + "\n");
  }
}

}  // namespace

int run_cli(TerminalTitle title, std::span<const std::string> args) {
  title.apply();
  const bool stderr_terminal = is_terminal(STDERR_FILENO);
  const bool emoji = emoji_default(process_env, stderr_terminal);
  const bool colour = colour_default(process_env, stderr_terminal);

  std::expected<CommandLine, CommandLineError> command_line = parse_command_line(args);
  if (!command_line) {
    // No parsed flags exist here, so the environment defaults alone decide the look of the error
    // line.
    init_logger(emoji, colour);
    logging::log(logging::Level::kError, kTarget, [&] {
      // The text quotes the flag as written.
      return escape_control_characters(command_line.error().text) +
             "\nRun marrowkit -h to see command line argument help";
    });
    return kExitBadCommandLine;
  }
  // Tested before the version flag, so "-hv" prints the help only.
  if (command_line->has(kHelp)) {
    std::fputs(help_text().c_str(), stdout);
    return kExitSuccess;
  }
  if (command_line->has(kVersion)) {
    print_banner(true);
    return kExitSuccess;
  }

  // With a default of on, --no-emoji turns emoji off and --emoji changes nothing; with a default
  // of off it is the reverse.
  init_logger(apply_flag_pair(emoji, command_line->has(kEmoji), command_line->has(kNoEmoji)),
              apply_flag_pair(colour, command_line->has(kColor), command_line->has(kNoColor)));
  print_banner(false);
  std::fputs("\n", stdout);
  // The banner comes before any log line of the run.
  std::fflush(stdout);

  OptionsSource source;
  // Only the first free argument counts; none, or "-", leaves the source empty, which means
  // standard input.
  if (!command_line->free.empty() && command_line->free.front() != "-") {
    source = command_line->free.front();
  }
  return run_with_options(std::move(source), std::move(title), default_run_services());
}

int run_reporting_internal_errors(const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::exception& error) {
    report_internal_error(error.what());
  } catch (...) {
    report_internal_error("unknown exception");
  }
  return kExitInternalError;
}

int program_main(int argc, char** argv) {
  open_closed_standard_descriptors();
  // Before any other thread starts.
  handle_interruption_signals();
  // A closed output pipe must not end the program; failed writes are
  // ignored where they happen.
  std::signal(SIGPIPE, SIG_IGN);
  // With argc 0 there is no program name to skip, and starting at argv + 1 would put the start
  // past the end.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int code = run_reporting_internal_errors([&] { return run_cli(TerminalTitle::create(), args); });
  std::fflush(stdout);
  return code;
}

}  // namespace marrowkit::cli
