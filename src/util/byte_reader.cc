#include "src/util/byte_reader.h"

#include <algorithm>
#include <cstring>

namespace marrowkit {

std::expected<void, IoError> read_to_end(ByteReader& reader, std::vector<std::uint8_t>& out) {
  constexpr std::size_t kMinimumRead = 8192;
  for (;;) {
    if (out.capacity() - out.size() < kMinimumRead) out.reserve(std::max(out.size() * 2, out.size() + kMinimumRead));
    const std::size_t old_size = out.size();
    out.resize(out.capacity());
    auto got = reader.read(std::span(out).subspan(old_size));
    if (!got) {
      out.resize(old_size);
      return std::unexpected(std::move(got.error()));
    }
    out.resize(old_size + *got);
    if (*got == 0) return {};
  }
}

std::expected<std::size_t, IoError> MemoryByteReader::read(std::span<std::uint8_t> out) {
  const std::size_t n = std::min(out.size(), bytes_.size() - position_);
  if (n > 0) std::memcpy(out.data(), bytes_.data() + position_, n);
  position_ += n;
  return n;
}

}  // namespace marrowkit
