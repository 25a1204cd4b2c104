// The front end's logger: the sink of the logging facade that filters
// records by LogFilter and writes each one as a formatted line to a file
// descriptor (standard error) in a single write, one record at a time, so
// lines of records from different threads never mix. Write errors are
// ignored.
#ifndef MARROWKIT_CLI_LOGGER_H_
#define MARROWKIT_CLI_LOGGER_H_

#include <mutex>
#include <string>
#include <string_view>

#include "cli/environment.h"
#include "cli/log_filter.h"
#include "cli/log_format.h"
#include "logging/log.h"

namespace marrowkit::cli {

class Logger final : public logging::Sink {
 public:
  Logger(LogFilter filter, LogStyle style, int fd);

  bool enabled(logging::Level level, std::string_view target) const override;
  void write(logging::Level level, std::string_view target, std::string_view message) override;
  // Writes the record, when it passes the filter, as the last line: later
  // records are dropped (the program is about to end).
  void write_last(logging::Level level, std::string_view target, std::string_view message);

 private:
  // Writes the line of a record that passed; the caller holds mutex_.
  void write_line(logging::Level level, std::string_view message);

  LogFilter filter_;
  LevelFilter max_level_;
  LogStyle style_;
  int fd_;
  std::mutex mutex_;
  bool ended_ = false;  // guarded by mutex_
};

// The process's logger, when a Logger is installed.
Logger* installed_logger();

// The built-in directive followed by those of MARROWKIT_LOG, or when that
// is unset or not UTF-8, of LOG_FILTER (under the same conditions).
// Warnings about unreadable directives are added to `warnings`.
LogFilter log_filter_from_environment(const EnvLookup& env, std::string& warnings);

// Installs the process logger on standard error with the filter from the
// environment; directive warnings go to standard error first. Installing
// twice is an internal error.
void init_logger(bool emoji, bool colour);

}  // namespace marrowkit::cli

#endif  // MARROWKIT_CLI_LOGGER_H_
