/*
 * Keeps captured log records in a single sink that the first capture installs. A LogCapture holds
 * no data of its own: its constructor starts the sink, its destructor stops it, and its queries
 * work on copies of the sink's records. A mutex guards the sink's state, so code under test may
 * log from other threads.
 */
#include "testing/log_capture.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace marrowkit::testing {
namespace {

using logging::Level;

class CaptureSink : public logging::Sink {
 public:
  bool enabled(Level level, std::string_view target) const override {
    std::lock_guard lock(mutex_);
    return active_ && level <= level_ && target.starts_with(target_);
  }
  void write(Level level, std::string_view target, std::string_view message) override {
    std::lock_guard lock(mutex_);
    // Does not filter by itself; the choice of level and target is made in enabled().
    records_.push_back({level, std::string(target), std::string(message)});
  }
  void start(Level level, std::string target) {
    std::lock_guard lock(mutex_);
    // Thrown before anything changes, so the capture already running keeps its settings and
    // records.
    if (active_) throw std::logic_error("one log capture at a time");
    active_ = true;
    level_ = level;
    target_ = std::move(target);
    records_.clear();
  }
  void stop() {
    std::lock_guard lock(mutex_);
    active_ = false;
  }
  std::vector<LogRecord> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }

 private:
  mutable std::mutex mutex_;
  bool active_ = false;
  Level level_ = Level::kError;
  std::string target_;
  std::vector<LogRecord> records_;
};

CaptureSink& sink() {
  // Initialized once, on first use. If the initializer throws, the next call runs it again.
  static CaptureSink* const installed = [] {
    auto owned = std::make_unique<CaptureSink>();
    // Ownership moves into the logging facade below; this pointer is how later captures still
    // reach the sink.
    CaptureSink* raw = owned.get();
    if (!logging::install_sink(std::move(owned))) throw std::logic_error("another log sink is installed");
    return raw;
  }();
  return *installed;
}

}  // namespace

LogCapture::LogCapture(Level level, std::string target) {
  sink().start(level, std::move(target));
}
LogCapture::~LogCapture() {
  sink().stop();
}

std::vector<LogRecord> LogCapture::records() const {
  return sink().records();
}

std::vector<std::string> LogCapture::messages(Level level, std::string_view target) const {
  std::vector<std::string> out;
  for (const LogRecord& record : records()) {
    if (record.level == level && record.target == target) out.push_back(record.message);
  }
  return out;
}

std::size_t LogCapture::count(std::string_view message) const {
  // One copy, since begin() and end() of two records() calls would belong to different vectors.
  const auto all = records();
  return static_cast<std::size_t>(
      std::count_if(all.begin(), all.end(), [&](const LogRecord& record) { return record.message == message; }));
}

}  // namespace marrowkit::testing
