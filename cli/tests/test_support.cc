/*
 * Log records go from the process-wide sink through one atomic pointer to the Logger of the latest
 * LogCapture, which writes them into that capture's memory file. The sink stays installed for the
 * life of the process, so captures must not overlap: a second takes over the pointer, and
 * whichever ends first clears it. The test clock advances only inside receive_until, which
 * alternates between polling the channel and running one scheduled action.
 */
#include "cli/tests/test_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "cli/fd_write.h"
#include "logging/log.h"

namespace marrowkit::cli::testing {

std::uint32_t crc32_of(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const char c : bytes) {
    crc ^= static_cast<std::uint8_t>(c);
    // The subtraction gives all ones when the low bit is set and zero otherwise, so the polynomial
    // is applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

namespace {

// The process-wide sink can be installed only once; it forwards to the
// Logger of the current capture.
class ForwardingSink final : public logging::Sink {
 public:
  bool enabled(logging::Level level, std::string_view target) const override {
    Logger* logger = current.load();
    return logger != nullptr && logger->enabled(level, target);
  }
  void write(logging::Level level, std::string_view target, std::string_view message) override {
    if (Logger* logger = current.load()) logger->write(level, target, message);
  }
  std::atomic<Logger*> current{nullptr};
};

ForwardingSink& forwarding_sink() {
  static ForwardingSink* sink = [] {
    auto owned = std::make_unique<ForwardingSink>();
    ForwardingSink* raw = owned.get();
    // A throw leaves the static uninitialized, so the next call tries the installation again.
    if (!logging::install_sink(std::move(owned))) throw std::logic_error("a sink is already installed");
    return raw;
  }();
  return *sink;
}

}  // namespace

MemoryFile::MemoryFile(std::string_view content) : fd_(::memfd_create("marrowkit-test", MFD_CLOEXEC)) {
  if (fd_ < 0) throw std::runtime_error("memfd_create failed");
  // Writing moves the file offset to the end; rewinding lets a reader of the descriptor start at
  // the first byte.
  write_all(fd_, content);
  ::lseek(fd_, 0, SEEK_SET);
}

MemoryFile::~MemoryFile() {
  ::close(fd_);
}

std::string MemoryFile::content() const {
  std::string text;
  char buffer[4096];
  off_t offset = 0;
  while (true) {
    // pread leaves the shared file offset alone, so looking at the content does not disturb a
    // writer.
    const ssize_t got = ::pread(fd_, buffer, sizeof buffer, offset);
    if (got <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
}

LogCapture::LogCapture(LogStyle style, std::string_view directives) {
  LogFilter filter = LogFilter::builtin();
  std::string warnings;
  filter.add_directives(directives, warnings);
  logger_ = std::make_unique<Logger>(std::move(filter), style, file_.fd());
  forwarding_sink().current.store(logger_.get());
}

LogCapture::~LogCapture() {
  // Runs before the members are destroyed, so later records are dropped instead of reaching a dead
  // Logger.
  forwarding_sink().current.store(nullptr);
}

StatusClock::TimePoint TestClock::now() {
  std::lock_guard lock(mutex_);
  return now_;
}

void TestClock::schedule(std::chrono::milliseconds at, std::function<void()> action) {
  std::lock_guard lock(mutex_);
  actions_.emplace_back(start() + at, std::move(action));
  // Stability keeps actions with equal times in scheduling order.
  std::stable_sort(actions_.begin(), actions_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

StatusChannel::Received TestClock::receive_until(StatusReceiver& receiver, TimePoint deadline) {
  while (true) {
    // A deadline long past (the steady clock's epoch): look without waiting.
    StatusChannel::Received received = receiver.receive_until(TimePoint{});
    if (!std::holds_alternative<StatusChannel::TimedOut>(received)) return received;
    std::function<void()> action;
    {
      std::lock_guard lock(mutex_);
      if (!actions_.empty()) {
        // With the next action at 500 ms and a deadline of 300 ms, the clock stops at 300 and the
        // action stays queued.
        if (actions_.front().first > deadline) {
          now_ = std::max(now_, deadline);
          return StatusChannel::TimedOut{};
        }
        now_ = std::max(now_, actions_.front().first);
        action = std::move(actions_.front().second);
        actions_.erase(actions_.begin());
      }
    }
    if (!action) return receiver.receive();
    // Called with the mutex released, so an action may itself use now() or schedule().
    action();
  }
}

}  // namespace marrowkit::cli::testing
