// The consumer of the processing library's notifications. It logs every
// notification at its level (building the message only when that level is
// enabled), counts the pack files and the stored pack files, and keeps the
// title alive: the spinner turns after every processed file and after
// every second without one. It returns once the channel is closed and
// every queued notification has been handled.
#ifndef MARROWKIT_CLI_STATUS_TASK_H_
#define MARROWKIT_CLI_STATUS_TASK_H_

#include <cstdint>

#include "cli/status_clock.h"
#include "cli/terminal_title.h"
#include "src/driver/status_notification.h"

namespace marrowkit::cli {

struct PackFileCounts {
  std::uint64_t pack_files = 0;
  // Every pack file that was not skipped; failed files count as stored.
  std::uint64_t stored_pack_files = 0;
  friend bool operator==(const PackFileCounts&, const PackFileCounts&) = default;
};

PackFileCounts status_task(StatusReceiver receiver, TerminalTitle title, StatusClock& clock);

}  // namespace marrowkit::cli

#endif  // MARROWKIT_CLI_STATUS_TASK_H_
