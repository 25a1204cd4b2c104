// run_driver: the steps of run, with the services of process_pack given:
// the file_options glob set, the path checks, the processing runtime, the
// pack metadata step when one of its three options asks for it, the
// narrowing of the asset-type mask and its matcher, then process_pack.
// The order is part of the behaviour: pattern errors come before the path
// checks, the path checks before any thread is started, and the metadata
// file is read before the asset-type patterns are compiled.
#ifndef MARROWKIT_SRC_DRIVER_RUN_DRIVER_H_
#define MARROWKIT_SRC_DRIVER_RUN_DRIVER_H_

#include <expected>
#include <optional>

#include "src/driver/process_pack.h"
#include "src/driver/processing_error.h"

namespace marrowkit {

std::expected<void, ProcessingError> run_driver(PressleOptions options, std::optional<StatusSender> status_sender,
                                                const ProcessPackServices& services);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_DRIVER_RUN_DRIVER_H_
