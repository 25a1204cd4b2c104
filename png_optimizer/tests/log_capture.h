// LogCapture: records what Ferncrest logs while it is alive. A capturing
// sink is installed once per test binary; each LogCapture clears it.
// Only one LogCapture may be alive at a time.
#ifndef MARROWKIT_PNG_OPTIMIZER_TESTS_LOG_CAPTURE_H_
#define MARROWKIT_PNG_OPTIMIZER_TESTS_LOG_CAPTURE_H_

#include <string>
#include <vector>

#include "logging/log.h"

namespace ferncrest::testing {

struct LogRecord {
  marrowkit::logging::Level level;
  std::string target;
  std::string message;
};

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogRecord> records() const;
  // The messages logged under `target` at `level`, in order.
  std::vector<std::string> messages(marrowkit::logging::Level level, const std::string& target) const;
};

}  // namespace ferncrest::testing

#endif  // MARROWKIT_PNG_OPTIMIZER_TESTS_LOG_CAPTURE_H_
