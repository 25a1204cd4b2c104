#include "src/pressle_zip/file_descriptor.h"

#include <unistd.h>

namespace marrowkit {

void FileDescriptor::reset() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

std::expected<void, IoError> FileDescriptor::close() {
  const int fd = std::exchange(fd_, -1);
  // Linux releases the descriptor even when close fails (EINTR included),
  // so it is never retried.
  if (fd >= 0 && ::close(fd) != 0) return std::unexpected(IoError::last_os_error());
  return {};
}

IoError write_zero_error() { return IoError::custom(IoErrorKind::kWriteZero, "failed to write whole buffer"); }

std::expected<void, IoError> write_all_to_fd(int fd, std::span<const std::uint8_t> bytes) {
  return write_all_with([fd](const void* data, std::size_t size) { return ::write(fd, data, size); }, bytes);
}

}  // namespace marrowkit
