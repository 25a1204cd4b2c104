/*
 * Joins the filter and the formatter into the sink for log records. write tests only the message
 * text, so callers must ask enabled about level and target first; write_last makes both tests
 * itself. Both hold the mutex while they print, and once write_last has set ended_, later records
 * are dropped.
 */
#include "cli/logger.h"

#include <unistd.h>

#include <memory>
#include <optional>

#include "cli/fd_write.h"
#include "src/util/internal_error.h"
#include "src/util/utf8.h"

namespace marrowkit::cli {

// max_level_ is computed from the member filter_, which is declared first and so already filled;
// the parameter has been moved from by then.
Logger::Logger(LogFilter filter, LogStyle style, int fd)
    : filter_(std::move(filter)), max_level_(filter_.max_level()), style_(style), fd_(fd) {}

bool Logger::enabled(logging::Level level, std::string_view target) const {
  return static_cast<int>(level) <= static_cast<int>(max_level_) && filter_.allows(level, target);
}

void Logger::write(logging::Level level, std::string_view, std::string_view message) {
  if (!filter_.message_allowed(message)) return;
  const std::lock_guard lock(mutex_);
  if (!ended_) write_line(level, message);
}

void Logger::write_last(logging::Level level, std::string_view target, std::string_view message) {
  const std::lock_guard lock(mutex_);
  if (!ended_ && enabled(level, target) && filter_.message_allowed(message)) write_line(level, message);
  // Set even when the record was filtered out, so the log is closed either way.
  ended_ = true;
}

void Logger::write_line(logging::Level level, std::string_view message) {
  // One buffer per thread, so its storage is reused from record to record.
  thread_local std::string line;
  line.clear();
  format_log_record(line, level, message, style_);
  write_all(fd_, line);
}

Logger* installed_logger() {
  return dynamic_cast<Logger*>(logging::installed_sink());
}

LogFilter log_filter_from_environment(const EnvLookup& env, std::string& warnings) {
  LogFilter filter = LogFilter::builtin();
  for (const char* name : {"MARROWKIT_LOG", "LOG_FILTER"}) {
    const std::optional<std::string> directives = env(name);
    if (directives && is_valid_utf8(*directives)) {
      filter.add_directives(*directives, warnings);
      // The first usable variable ends the search; the two lists are not merged.
      break;
    }
  }
  return filter;
}

void init_logger(bool emoji, bool colour) {
  std::string warnings;
  LogFilter filter = log_filter_from_environment(process_env, warnings);
  write_all(STDERR_FILENO, warnings);
  auto logger = std::make_unique<Logger>(std::move(filter), LogStyle{emoji, colour}, STDERR_FILENO);
  if (!logging::install_sink(std::move(logger))) internal_error("the logger was installed twice");
}

}  // namespace marrowkit::cli
