// LogCapture: records what Sablewren logs while it lives. The first
// capture installs a process-wide sink that lets nothing through unless a
// capture is active, so tests without one pay nothing for log records.
// One capture at a time.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_TESTS_LOG_CAPTURE_H_
#define MARROWKIT_VORBIS_OPTIMIZER_TESTS_LOG_CAPTURE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "logging/log.h"

namespace sablewren::testing {

struct LogRecord {
  marrowkit::logging::Level level;
  std::string target;
  std::string message;
};

class LogCapture {
 public:
  // Records of `level` and more severe whose target starts with `target`.
  explicit LogCapture(marrowkit::logging::Level level, std::string target = "sablewren");
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogRecord> records() const;
  // How many records hold exactly `message`.
  std::size_t count(std::string_view message) const;
};

}  // namespace sablewren::testing

#endif  // MARROWKIT_VORBIS_OPTIMIZER_TESTS_LOG_CAPTURE_H_
