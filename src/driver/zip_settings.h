// The ZIP writer's settings of a run, derived once from its global
// options: the spooling limit (spooling_buffers_size MiB x 2^20, saturating
// at 2^64 - 1), the Zopfli iterations, and from the conformance level and
// the quirk set whether processing times are stored, entries deduplicated
// and records obfuscated.
#ifndef MARROWKIT_SRC_DRIVER_ZIP_SETTINGS_H_
#define MARROWKIT_SRC_DRIVER_ZIP_SETTINGS_H_

#include "src/options/global_options.h"
#include "src/pressle_zip/pressle_zip_settings.h"

namespace marrowkit {

PressleZipSettings pressle_zip_settings(const GlobalOptions& options);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_DRIVER_ZIP_SETTINGS_H_
