// The run's PackZipWriter: PressleZip, the program's own ZIP writer.
#ifndef MARROWKIT_SRC_DRIVER_PRESSLE_ZIP_WRITER_H_
#define MARROWKIT_SRC_DRIVER_PRESSLE_ZIP_WRITER_H_

#include <expected>
#include <memory>

#include "src/driver/pack_zip_writer.h"
#include "src/pressle_zip/previous_zip_source.h"
#include "src/pressle_zip/pressle_zip_error.h"
#include "src/pressle_zip/pressle_zip_settings.h"

namespace marrowkit {

// A PressleZip over the previous run's ZIP (nullptr: none) and `settings`.
// A previous ZIP that cannot be read fails with PreviousZipParse.
std::expected<std::shared_ptr<PackZipWriter>, PressleZipError> create_pressle_zip_writer(
    std::unique_ptr<PreviousZipSource> previous_zip, const PressleZipSettings& settings);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_DRIVER_PRESSLE_ZIP_WRITER_H_
