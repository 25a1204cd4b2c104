// ByteReader: a pull-based source of bytes, such as an opened pack file.
// read() blocks until it has at least one byte, the end of input (0) or an
// error. Readers are owned by one consumer at a time and may move between
// threads.
#ifndef MARROWKIT_SRC_UTIL_BYTE_READER_H_
#define MARROWKIT_SRC_UTIL_BYTE_READER_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "src/util/io_error.h"

namespace marrowkit {

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Reads up to out.size() bytes into `out` and returns how many; 0 means
  // the end of input (or an empty `out`).
  virtual std::expected<std::size_t, IoError> read(std::span<std::uint8_t> out) = 0;
};

// A reader over bytes it owns; for tests and in-memory sources.
class MemoryByteReader : public ByteReader {
 public:
  explicit MemoryByteReader(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::expected<std::size_t, IoError> read(std::span<std::uint8_t> out) override;

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_UTIL_BYTE_READER_H_
