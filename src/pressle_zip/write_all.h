// The write-everything loop used for every file the ZIP writer writes:
// partial writes are continued, interrupted ones retried, and a write that
// reports 0 bytes for a non-empty request ends with a write-zero error, so
// a short write is never taken for success.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_WRITE_ALL_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_WRITE_ALL_H_

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "src/util/io_error.h"

namespace marrowkit {

// The error of a write that reported 0 bytes written.
IoError write_zero_error();

// Writes all of `bytes` through `write_once`, a write(2)-like callable
// (const void*, size_t) -> ssize_t that sets errno on failure.
template <typename WriteOnce>
std::expected<void, IoError> write_all_with(WriteOnce&& write_once, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write_once(bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::last_os_error());
    }
    if (written == 0) return std::unexpected(write_zero_error());
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

std::expected<void, IoError> write_all_to_fd(int fd, std::span<const std::uint8_t> bytes);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_WRITE_ALL_H_
