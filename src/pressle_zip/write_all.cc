/*
 * Connects write(2) on a descriptor to the shared retry loop, and supplies that loop's error for a
 * write without progress.
 */
#include "src/pressle_zip/write_all.h"

#include <unistd.h>

namespace marrowkit {

IoError write_zero_error() { return IoError::custom(IoErrorKind::kWriteZero, "failed to write whole buffer"); }

std::expected<void, IoError> write_all_to_fd(int fd, std::span<const std::uint8_t> bytes) {
  return write_all_with([fd](const void* data, std::size_t size) { return ::write(fd, data, size); }, bytes);
}

}  // namespace marrowkit
