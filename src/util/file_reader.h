// FileReader: a ByteReader over an open file descriptor, behind a read
// buffer of its own. A request at least as large as the buffer, made while
// the buffer is empty, reads straight into the caller's span; smaller ones
// are served from the buffer, which is refilled with one read of the file
// when it runs dry. Interrupted reads are retried; any other failure is
// the OS error.
#ifndef MARROWKIT_SRC_UTIL_FILE_READER_H_
#define MARROWKIT_SRC_UTIL_FILE_READER_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "src/util/byte_reader.h"
#include "src/util/io_error.h"
#include "src/util/unique_fd.h"

namespace marrowkit {

class FileReader : public ByteReader {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  explicit FileReader(UniqueFd fd, std::size_t buffer_size = kBufferSize) : fd_(std::move(fd)), buffer_(buffer_size) {}

  std::expected<std::size_t, IoError> read(std::span<std::uint8_t> out) override;

 private:
  // One read(2) of the file, retried while interrupted.
  std::expected<std::size_t, IoError> read_file(std::span<std::uint8_t> out);

  UniqueFd fd_;
  std::vector<std::uint8_t> buffer_;
  std::size_t position_ = 0;  // next unread byte of buffer_
  std::size_t filled_ = 0;    // bytes of buffer_ that hold file data
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_UTIL_FILE_READER_H_
