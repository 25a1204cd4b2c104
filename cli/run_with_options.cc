#include "cli/run_with_options.h"

#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "cli/status_task.h"
#include "cli/summary.h"
#include "logging/log.h"
#include "src/driver/run_checks.h"
#include "src/util/help_link.h"
#include "src/util/utf8.h"

namespace marrowkit::cli {
namespace {

using logging::Level;

constexpr std::string_view kTarget = "marrowkit";

void log_text(Level level, std::string text) {
  logging::log(level, kTarget, [&] { return std::move(text); });
}

std::string reading_message(const OptionsSource& source) {
  std::string message = "Reading options from " + escape_control_characters(options_source_display(source)) + "...";
  if (!source) {
    message +=
        "\nIf you are not sure what this means, try using an external options file.\n"
        "Please check out " +
        help_link("Options-files") + " for examples and more information.";
  }
  return message;
}

std::string processing_error_message(const ProcessingError& error) {
  // The error's text may quote paths and patterns of the options file.
  std::string message = "Pack processing error: " + escape_control_characters(error.text());
  if (error.variant() == ProcessingError::Variant::kPackFileProcessing) {
    message +=
        "\nAnother error message with more information was emitted before. You might need to "
        "scroll up to see it.";
  }
  message +=
      "\nThese troubleshooting instructions might be useful: " + help_link("Troubleshooting-pack-processing-errors");
  return message;
}

// What the processing thread and the status task ended with.
struct Outcome {
  std::optional<std::expected<void, ProcessingError>> result;
  std::exception_ptr fault;
  std::optional<PackFileCounts> counts;
};

// Runs `run` on a thread of its own while this thread runs the status task
// until the channel closes, which happens once `run` has returned and
// released its sender. Every notification queued by then is logged, also
// after a failure, before the caller logs its final line.
Outcome process(PressleOptions options, TerminalTitle title, const RunServices& services) {
  Outcome outcome;
  auto channel = StatusChannel::make(kStatusChannelCapacity);
  title.next_phase();
  title.apply();
  {
    std::jthread processing(
        [&outcome, &services, sender = std::move(channel.first), options = std::move(options)]() mutable {
          try {
            outcome.result.emplace(services.run(std::move(options), std::optional<StatusSender>(std::move(sender))));
          } catch (...) {
            outcome.fault = std::current_exception();
          }
        });
    try {
      outcome.counts = status_task(std::move(channel.second), std::move(title), *services.clock);
    } catch (...) {
      // An abnormal end of the status task costs only the counts.
    }
  }
  return outcome;
}

}  // namespace

int run_with_options(OptionsSource source, TerminalTitle title, const RunServices& services) {
  // The path comes from the command line.
  const std::string display = escape_control_characters(options_source_display(source));
  log_text(Level::kInfo, reading_message(source));

  std::expected<OptionsText, IoError> text = read_options_text(source, services.stdin_fd);
  if (!text) {
    log_text(Level::kError,
             "Couldn't read the options file from " + display + ": " + escape_control_characters(text.error().text()));
    return kExitOptionsUnreadable;
  }
  std::expected<PressleOptions, OptionsError> options = services.parse_options(text->text);
  if (!options) {
    log_text(Level::kError,
             "An error occurred while parsing the options file from " + display + ": " + options.error().text());
    return kExitOptionsInvalid;
  }
  log_text(Level::kInfo, "Options read. Processing pack...");

  const std::filesystem::path output_file_path = options->global_options.output_file_path;
  // Before anything is processed, as the library's own checks are.
  if (text->file) {
    if (auto checked = check_output_is_not_options_file(output_file_path, *text->file); !checked) {
      log_text(Level::kError, processing_error_message(checked.error()));
      return kExitProcessingFailed;
    }
  }
  const StatusClock::TimePoint start = services.clock->now();
  Outcome outcome = process(std::move(*options), std::move(title), services);
  if (outcome.fault) std::rethrow_exception(outcome.fault);
  const auto elapsed = services.clock->now() - start;

  if (!*outcome.result) {
    log_text(Level::kError, processing_error_message(outcome.result->error()));
    return kExitProcessingFailed;
  }
  logging::log(Level::kDebug, kTarget, [&] {
    return summary_line(summary_output_part(output_file_path), outcome.counts,
                        std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed));
  });
  return kExitSuccess;
}

}  // namespace marrowkit::cli
