/*
 * Hands out file bytes in order, from the buffer while it holds unread bytes and by a fresh
 * read(2) once position_ reaches filled_.
 */
#include "src/util/file_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace marrowkit {

std::expected<std::size_t, IoError> FileReader::read_file(std::span<std::uint8_t> out) {
  for (;;) {
    const ssize_t got = ::read(fd_.get(), out.data(), out.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return std::unexpected(IoError::last_os_error());
  }
}

std::expected<std::size_t, IoError> FileReader::read(std::span<std::uint8_t> out) {
  if (out.empty()) return 0;
  if (position_ == filled_) {
    // Skipping the buffer is right only while it is drained, or older bytes would be overtaken.
    // With 8192 bytes of buffer, a 10,000-byte request goes direct.
    if (out.size() >= buffer_.size()) return read_file(out);
    auto got = read_file(buffer_);
    // Both indexes are still equal after a failure, so the next call tries the file again.
    if (!got) return got;
    position_ = 0;
    filled_ = *got;
    if (filled_ == 0) return 0;
  }
  const std::size_t n = std::min(out.size(), filled_ - position_);
  std::memcpy(out.data(), buffer_.data() + position_, n);
  position_ += n;
  return n;
}

}  // namespace marrowkit
