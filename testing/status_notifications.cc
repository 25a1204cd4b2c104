/*
 * Drains a status receiver into a vector: receive() yields a variant, and the first value that is
 * not a notification ends the loop.
 */
#include "testing/status_notifications.h"

#include <utility>
#include <variant>

namespace marrowkit::testing {

std::vector<StatusNotification> receive_all(StatusReceiver& receiver) {
  std::vector<StatusNotification> notifications;
  for (;;) {
    auto received = receiver.receive();
    auto* notification = std::get_if<StatusNotification>(&received);
    if (notification == nullptr) return notifications;
    notifications.push_back(std::move(*notification));
  }
}

}  // namespace marrowkit::testing
