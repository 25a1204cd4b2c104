// The clock of the front end: the monotonic time that the status loop's
// one-second timer and the summary's elapsed time are measured on, and the
// wait for the next notification until a deadline. Tests supply a clock of
// their own so that seconds of silence pass without waiting.
#ifndef MARROWKIT_CLI_STATUS_CLOCK_H_
#define MARROWKIT_CLI_STATUS_CLOCK_H_

#include <chrono>

#include "src/driver/status_notification.h"

namespace marrowkit::cli {

class StatusClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~StatusClock() = default;

  virtual TimePoint now() = 0;

  // The next notification, Closed once the channel is closed and empty, or
  // TimedOut when nothing arrived by `deadline`. A queued notification is
  // returned even when the deadline has passed.
  virtual StatusChannel::Received receive_until(StatusReceiver& receiver, TimePoint deadline) = 0;
};

// The steady clock, waiting on the channel itself.
StatusClock& steady_status_clock();

}  // namespace marrowkit::cli

#endif  // MARROWKIT_CLI_STATUS_CLOCK_H_
