// PackZipWriter: what the driver needs of the run's output ZIP writer. One
// writer per run is shared by every per-file task; add_file and
// add_previous_file may be called from many threads at once, and finish
// once, by the sole remaining holder, after every other call has returned.
// The run uses the writer over PressleZip (pressle_zip_writer.h); tests put
// their own in.
#ifndef MARROWKIT_SRC_DRIVER_PACK_ZIP_WRITER_H_
#define MARROWKIT_SRC_DRIVER_PACK_ZIP_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "src/pack_file/pack_file.h"
#include "src/pressle_zip/pressle_zip_error.h"
#include "src/pressle_zip/system_time_sanitizer.h"

namespace marrowkit {

class PackZipWriter {
 public:
  virtual ~PackZipWriter() = default;

  // The processing time the previous run's ZIP holds for `entry_name`;
  // none without such an entry or without a previous ZIP.
  virtual std::optional<SystemTime> previous_file_pressle_time(std::string_view entry_name) const = 0;
  // Stores `data`'s chunks as the entry `entry_name`. The stream yields
  // chunks only.
  virtual std::expected<void, PressleZipError> add_file(std::string_view entry_name, PackFileStream& data,
                                                        bool skip_compression, std::uint64_t size_hint) = 0;
  // The number of entries of the previous run's ZIP (0 without one).
  virtual std::size_t previous_file_count() const = 0;
  // Copies the entry `entry_name` of the previous run's ZIP.
  virtual std::expected<void, PressleZipError> add_previous_file(std::string_view entry_name) = 0;
  // Writes the archive at `output_file_path`.
  virtual std::expected<void, PressleZipError> finish(const std::filesystem::path& output_file_path) = 0;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_DRIVER_PACK_ZIP_WRITER_H_
