/*
 * Passes one pack's options and the optional status sender to the driver, along with the standard
 * processing services.
 */
#include "src/lib.h"

#include "src/driver/process_pack.h"
#include "src/driver/run_driver.h"

namespace marrowkit {

std::expected<void, ProcessingError> run(PressleOptions options, std::optional<StatusSender> status_sender) {
  return run_driver(std::move(options), std::move(status_sender), ProcessPackServices::standard());
}

}  // namespace marrowkit
