// ChunkSource: the data of one ZIP entry as the writer pulls it: byte
// chunks in order, then the end. A chunk stays valid until the next call
// of next(); once the end was answered, it is answered again. A source is
// used by one thread at a time.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_CHUNK_SOURCE_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_CHUNK_SOURCE_H_

#include <cstdint>
#include <optional>
#include <span>

namespace marrowkit {

class ChunkSource {
 public:
  virtual ~ChunkSource() = default;
  // The next chunk (it may be empty), or nullopt at the end.
  virtual std::optional<std::span<const std::uint8_t>> next() = 0;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_CHUNK_SOURCE_H_
