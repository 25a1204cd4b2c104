// How one log record becomes one line: the level marker (an emoji or a
// plain character), a blank and the message, continuation lines indented
// under the first line's message, the whole text in the level's colour
// when colour is on, and a line feed after it. Nothing else is written: no
// timestamp, level name or target.
#ifndef MARROWKIT_CLI_LOG_FORMAT_H_
#define MARROWKIT_CLI_LOG_FORMAT_H_

#include <string>
#include <string_view>

#include "logging/log.h"

namespace marrowkit::cli {

struct LogStyle {
  bool emoji = false;
  bool colour = false;
};

// The marker of `level`: "❌", "⚡", "🔷", "🍀", "🏁" with emoji, else
// "!", "*", "-", "#", ">".
std::string_view level_marker(logging::Level level, bool emoji);

// Appends the line of one record, its final line feed included.
void format_log_record(std::string& out, logging::Level level, std::string_view message, LogStyle style);

}  // namespace marrowkit::cli

#endif  // MARROWKIT_CLI_LOG_FORMAT_H_
