// SharedBytes: an immutable byte buffer shared by reference counting, so a
// chunk of file data passes from a pack-file kind to the ZIP writer
// without being copied.
#ifndef MARROWKIT_SRC_UTIL_SHARED_BYTES_H_
#define MARROWKIT_SRC_UTIL_SHARED_BYTES_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace marrowkit {

class SharedBytes {
 public:
  SharedBytes() = default;
  explicit SharedBytes(std::vector<std::uint8_t> bytes)
      : buffer_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}
  static SharedBytes copy_of(std::string_view text) {
    return SharedBytes(std::vector<std::uint8_t>(text.begin(), text.end()));
  }

  std::span<const std::uint8_t> span() const {
    return buffer_ ? std::span<const std::uint8_t>(*buffer_) : std::span<const std::uint8_t>();
  }
  std::size_t size() const {
    return buffer_ ? buffer_->size() : 0;
  }
  bool empty() const {
    return size() == 0;
  }

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> buffer_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_UTIL_SHARED_BYTES_H_
