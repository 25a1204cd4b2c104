// LogCapture: records what the libraries log through the logging facade
// while it lives. The first capture installs a process-wide sink that lets
// nothing through unless a capture is active, so tests without one pay
// nothing for log records. One capture at a time, per test binary that
// installs no other sink.
#ifndef MARROWKIT_TESTING_LOG_CAPTURE_H_
#define MARROWKIT_TESTING_LOG_CAPTURE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "logging/log.h"

namespace marrowkit::testing {

struct LogRecord {
  logging::Level level;
  std::string target;
  std::string message;
};

class LogCapture {
 public:
  // Records of `level` and more severe whose target starts with `target`.
  LogCapture(logging::Level level, std::string target);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogRecord> records() const;
  // The messages logged under exactly `target` at exactly `level`, in order.
  std::vector<std::string> messages(logging::Level level, std::string_view target) const;
  // How many records hold exactly `message`.
  std::size_t count(std::string_view message) const;
};

}  // namespace marrowkit::testing

#endif  // MARROWKIT_TESTING_LOG_CAPTURE_H_
