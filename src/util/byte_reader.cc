/*
 * Copies out the owned bytes piece by piece; the position never passes their end.
 */
#include "src/util/byte_reader.h"

#include <algorithm>
#include <cstring>

namespace marrowkit {

std::expected<std::size_t, IoError> MemoryByteReader::read(std::span<std::uint8_t> out) {
  const std::size_t n = std::min(out.size(), bytes_.size() - position_);
  // An empty span or vector may have a null pointer, which memcpy must not be given.
  if (n > 0) std::memcpy(out.data(), bytes_.data() + position_, n);
  position_ += n;
  return n;
}

}  // namespace marrowkit
