// Test helper over the status channel: the notifications a receiver yields
// until its channel closes.
#ifndef MARROWKIT_TESTING_STATUS_NOTIFICATIONS_H_
#define MARROWKIT_TESTING_STATUS_NOTIFICATIONS_H_

#include <vector>

#include "src/driver/status_notification.h"

namespace marrowkit::testing {

// Blocks until every sender is gone; the notifications in order.
std::vector<StatusNotification> receive_all(StatusReceiver& receiver);

}  // namespace marrowkit::testing

#endif  // MARROWKIT_TESTING_STATUS_NOTIFICATIONS_H_
