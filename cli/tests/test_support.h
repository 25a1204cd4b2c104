// Helpers of the front end's tests: in-memory files that stand for the
// standard streams, a log capture behind the process-wide logging sink,
// and a clock whose seconds pass without waiting. The shared temporary
// directory is available here as TempDir.
#ifndef MARROWKIT_CLI_TESTS_TEST_SUPPORT_H_
#define MARROWKIT_CLI_TESTS_TEST_SUPPORT_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/logger.h"
#include "cli/status_clock.h"
#include "testing/temp_dir.h"

namespace marrowkit::cli::testing {

using marrowkit::testing::TempDir;

// The CRC-32 of ZIP entries (and PNG chunks) over `bytes`.
std::uint32_t crc32_of(std::string_view bytes);

// An anonymous in-memory file, closed on destruction.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view content = "");
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  int fd() const {
    return fd_;
  }
  // Everything written so far.
  std::string content() const;

 private:
  int fd_;
};

// Routes the records of the process-wide logging facade into a Logger that
// writes to a MemoryFile, for the lifetime of the capture.
class LogCapture {
 public:
  explicit LogCapture(LogStyle style = {}, std::string_view directives = "");
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string text() const {
    return file_.content();
  }

 private:
  MemoryFile file_;
  std::unique_ptr<Logger> logger_;
};

// A clock whose time moves only toward scheduled actions. A wait with
// nothing queued runs the actions due by the deadline, each at its own
// time; when the next action lies beyond the deadline the clock jumps to
// the deadline and the wait times out; with no action left, time stands
// still and the wait blocks until the channel yields or closes.
class TestClock final : public StatusClock {
 public:
  TimePoint now() override;
  StatusChannel::Received receive_until(StatusReceiver& receiver, TimePoint deadline) override;

  // Runs `action` (sending, closing) when the clock reaches `at` after the start.
  void schedule(std::chrono::milliseconds at, std::function<void()> action);

  static TimePoint start() {
    return TimePoint{} + std::chrono::hours(1);
  }

 private:
  std::mutex mutex_;
  TimePoint now_ = start();
  std::vector<std::pair<TimePoint, std::function<void()>>> actions_;  // sorted by time
};

}  // namespace marrowkit::cli::testing

#endif  // MARROWKIT_CLI_TESTS_TEST_SUPPORT_H_
