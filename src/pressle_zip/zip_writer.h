// ZipWriter: what a run asks of its output ZIP writer. PressleZip is the
// writer; tests put their own in to observe the calls or make them fail.
// One writer per run is shared by every per-file task: add_file and
// add_previous_file may be called from many threads at once, finish once,
// by the sole remaining holder, after every other call has returned.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_ZIP_WRITER_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_ZIP_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "src/pressle_zip/chunk_source.h"
#include "src/pressle_zip/pressle_zip_error.h"
#include "src/util/system_time.h"

namespace marrowkit {

class ZipWriter {
 public:
  virtual ~ZipWriter() = default;

  // The processing time the previous run's ZIP holds for the entry `path`;
  // none without such an entry, when the entry holds no processing time,
  // or without a previous ZIP.
  virtual std::optional<SystemTime> previous_file_pressle_time(std::string_view path) const = 0;
  // The number of entries of the previous run's ZIP (0 without one).
  virtual std::size_t previous_file_count() const = 0;
  // Stores `data`'s chunks as the entry `path`. `skip_compression` stores
  // them as they are; `size_hint` (the file's size on disk) only sizes the
  // first memory reservation.
  virtual std::expected<void, PressleZipError> add_file(std::string_view path, ChunkSource& data, bool skip_compression,
                                                        std::uint64_t size_hint) = 0;
  // Copies the entry `path` of the previous run's ZIP. DamagedPreviousFile:
  // its stored bytes do not check out, nothing was added, and the caller
  // may add the entry anew.
  virtual std::expected<void, PressleZipError> add_previous_file(std::string_view path) = 0;
  // Writes the archive at `output_file_path`; the writer is spent then.
  virtual std::expected<void, PressleZipError> finish(const std::filesystem::path& output_file_path) = 0;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_ZIP_WRITER_H_
