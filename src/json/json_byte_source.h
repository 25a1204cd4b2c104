// JsonByteSource: what the JSON reader pulls its input from, a block of
// bytes at a time (never one virtual call per byte). A block stays valid
// until the next call; an empty block is the end of input; an error ends
// the input too and the source is not used again.
#ifndef MARROWKIT_SRC_JSON_JSON_BYTE_SOURCE_H_
#define MARROWKIT_SRC_JSON_JSON_BYTE_SOURCE_H_

#include <cstdint>
#include <expected>
#include <span>
#include <utility>

#include "src/util/io_error.h"

namespace marrowkit {

class JsonByteSource {
 public:
  virtual ~JsonByteSource() = default;
  virtual std::expected<std::span<const std::uint8_t>, IoError> next_block() = 0;
};

// Bytes held in memory, handed out as one block.
class JsonSpanSource final : public JsonByteSource {
 public:
  explicit JsonSpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::expected<std::span<const std::uint8_t>, IoError> next_block() override {
    return std::exchange(bytes_, {});
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_JSON_JSON_BYTE_SOURCE_H_
