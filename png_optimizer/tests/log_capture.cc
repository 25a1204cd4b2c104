/*
 * Collects log records in memory through one sink shared by the whole process. Constructing a
 * LogCapture clears the sink and turns it on, and destroying it turns the sink off. The records
 * live in the sink and not in the capture object, and a mutex guards them because code under test
 * may log from several threads.
 */
#include "png_optimizer/tests/log_capture.h"

#include <cstdlib>
#include <memory>
#include <mutex>

namespace ferncrest::testing {
namespace {

class CapturingSink : public marrowkit::logging::Sink {
 public:
  // The level is ignored, so every level is captured. The target is matched by prefix, which lets
  // in names such as "ferncrest::evaluate".
  bool enabled(marrowkit::logging::Level, std::string_view target) const override {
    std::lock_guard lock(mutex_);
    return capturing_ && target.starts_with("ferncrest");
  }
  // There is no check of capturing_ here: filtering relies on the caller asking enabled() first.
  void write(marrowkit::logging::Level level, std::string_view target, std::string_view message) override {
    std::lock_guard lock(mutex_);
    records_.push_back({level, std::string(target), std::string(message)});
  }
  void start() {
    std::lock_guard lock(mutex_);
    records_.clear();
    capturing_ = true;
  }
  void stop() {
    std::lock_guard lock(mutex_);
    capturing_ = false;
  }
  // Returns a copy made under the lock, so the caller can walk it while other threads go on
  // logging.
  std::vector<LogRecord> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }

 private:
  mutable std::mutex mutex_;
  bool capturing_ = false;
  std::vector<LogRecord> records_;
};

// The static is initialised once, even with several threads calling. The raw pointer is taken
// before ownership moves to the logging library, and the process aborts if the sink is refused,
// since nothing could then be captured.
CapturingSink& sink() {
  static CapturingSink* const installed = [] {
    auto owned = std::make_unique<CapturingSink>();
    CapturingSink* raw = owned.get();
    if (!marrowkit::logging::install_sink(std::move(owned))) std::abort();
    return raw;
  }();
  return *installed;
}

}  // namespace

LogCapture::LogCapture() {
  sink().start();
}
LogCapture::~LogCapture() {
  sink().stop();
}

std::vector<LogRecord> LogCapture::records() const {
  return sink().records();
}

std::vector<std::string> LogCapture::messages(marrowkit::logging::Level level, const std::string& target) const {
  std::vector<std::string> out;
  for (const LogRecord& record : records()) {
    // The target must match exactly here, unlike the prefix test in the sink.
    if (record.level == level && record.target == target) out.push_back(record.message);
  }
  return out;
}

}  // namespace ferncrest::testing
