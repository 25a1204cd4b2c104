// The processing library's entry point: run one pack through the driver
// into the output ZIP.
#ifndef MARROWKIT_SRC_LIB_H_
#define MARROWKIT_SRC_LIB_H_

#include <expected>
#include <optional>

#include "src/driver/processing_error.h"
#include "src/driver/status_notification.h"
#include "src/options/global_options.h"

namespace marrowkit {

// Processes the pack that `options` describe. Blocks the calling thread
// until the run is over. Without a sender nothing is reported; the run is
// otherwise the same.
std::expected<void, ProcessingError> run(PressleOptions options, std::optional<StatusSender> status_sender);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_LIB_H_
