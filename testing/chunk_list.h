// ChunkList: a ChunkSource over chunks of bytes that the caller keeps
// alive, for the ZIP writer's tests and benchmarks.
#ifndef MARROWKIT_TESTING_CHUNK_LIST_H_
#define MARROWKIT_TESTING_CHUNK_LIST_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "src/pressle_zip/chunk_source.h"

namespace marrowkit::testing {

class ChunkList final : public ChunkSource {
 public:
  explicit ChunkList(std::vector<std::span<const std::uint8_t>> chunks) : chunks_(std::move(chunks)) {}

  std::optional<std::span<const std::uint8_t>> next() override {
    if (next_ >= chunks_.size()) return std::nullopt;
    return chunks_[next_++];
  }

 private:
  std::vector<std::span<const std::uint8_t>> chunks_;
  std::size_t next_ = 0;
};

// `data` in chunks of at most `chunk_size` bytes.
inline ChunkList chunked(std::span<const std::uint8_t> data, std::size_t chunk_size = 100'000) {
  std::vector<std::span<const std::uint8_t>> chunks;
  for (std::size_t at = 0; at < data.size(); at += chunk_size) {
    chunks.push_back(data.subspan(at, std::min(chunk_size, data.size() - at)));
  }
  return ChunkList(std::move(chunks));
}

}  // namespace marrowkit::testing

#endif  // MARROWKIT_TESTING_CHUNK_LIST_H_
