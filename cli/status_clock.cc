/*
 * Implements the clock on std::chrono::steady_clock and hands the deadline wait to the receiver
 * unchanged.
 */
#include "cli/status_clock.h"

namespace marrowkit::cli {
namespace {

class SteadyStatusClock final : public StatusClock {
 public:
  TimePoint now() override {
    return std::chrono::steady_clock::now();
  }
  StatusChannel::Received receive_until(StatusReceiver& receiver, TimePoint deadline) override {
    return receiver.receive_until(deadline);
  }
};

}  // namespace

StatusClock& steady_status_clock() {
  // Built on the first call and kept until exit, so callers may hold its address.
  static SteadyStatusClock clock;
  return clock;
}

}  // namespace marrowkit::cli
