// PreviousZipSource: random access to the bytes of the previous run's output
// ZIP, read back to reuse entries that have not changed. read_at may be
// called from many threads at once: the ZIP writer reads the entries it
// copies outside its lock.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_PREVIOUS_ZIP_SOURCE_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_PREVIOUS_ZIP_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "src/util/io_error.h"

namespace marrowkit {

class PreviousZipSource {
 public:
  virtual ~PreviousZipSource() = default;

  // The current length in bytes.
  virtual std::expected<std::uint64_t, IoError> size() = 0;
  // Reads up to out.size() bytes at `offset`; 0 only at the end.
  virtual std::expected<std::size_t, IoError> read_at(std::uint64_t offset, std::span<std::uint8_t> out) = 0;

  // Opens the file at `path` read-only. Anything but a regular file is
  // refused with an I/O error (a FIFO would block, a device is no ZIP);
  // a missing file gives the not-found kind.
  static std::expected<std::unique_ptr<PreviousZipSource>, IoError> open_file(const std::string& path);
};

// Reads exactly out.size() bytes at `offset`; meeting the end is an error
// of the unexpected-end kind.
std::expected<void, IoError> read_exact_at(PreviousZipSource& source, std::uint64_t offset,
                                           std::span<std::uint8_t> out);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_PREVIOUS_ZIP_SOURCE_H_
