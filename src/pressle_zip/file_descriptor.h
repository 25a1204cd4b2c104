// FileDescriptor: the sole owner of an open file descriptor, closed when it
// goes out of scope. write_all_with / write_all_to_fd: the write-everything
// loop used for every file this module writes: partial writes are
// continued, interrupted ones retried, and a write that reports 0 bytes for
// a non-empty request ends with a write-zero error, so a short write is
// never taken for success.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_FILE_DESCRIPTOR_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_FILE_DESCRIPTOR_H_

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <utility>

#include "src/util/io_error.h"

namespace marrowkit {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives up ownership without closing.
  int release() { return std::exchange(fd_, -1); }
  // Closes the descriptor, ignoring errors (for paths that already failed).
  void reset();
  // Closes the descriptor and reports what close(2) said.
  std::expected<void, IoError> close();

 private:
  int fd_ = -1;
};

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

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_FILE_DESCRIPTOR_H_
