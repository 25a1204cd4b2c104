// Test helpers for the text kinds: byte readers that hand out input in
// small pieces or fail, and a flattening of a pack-file stream into
// strings ("status|data" for a chunk, "!Variant|text" for an error).
#ifndef MARROWKIT_SRC_PACK_FILE_LINE_READER_TESTS_STREAM_TEST_SUPPORT_H_
#define MARROWKIT_SRC_PACK_FILE_LINE_READER_TESTS_STREAM_TEST_SUPPORT_H_

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "src/pack_file/pack_file.h"
#include "src/util/byte_reader.h"

namespace marrowkit::testing {

// Hands out `bytes` at most `piece` bytes per read, then fails with EIO
// when `fail_at_end` is set.
class PieceByteReader : public ByteReader {
 public:
  PieceByteReader(std::string_view bytes, std::size_t piece, bool fail_at_end = false)
      : bytes_(bytes), piece_(piece), fail_at_end_(fail_at_end) {}

  std::expected<std::size_t, IoError> read(std::span<std::uint8_t> out) override {
    const std::size_t n = std::min({out.size(), piece_, bytes_.size() - position_});
    if (n == 0 && fail_at_end_ && !out.empty()) return std::unexpected(IoError::from_errno(EIO));
    std::memcpy(out.data(), bytes_.data() + position_, n);
    position_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t piece_;
  bool fail_at_end_;
  std::size_t position_ = 0;
};

inline std::unique_ptr<ByteReader> reader_of(std::string_view bytes, std::size_t piece = 8192) {
  return std::make_unique<PieceByteReader>(bytes, piece);
}

inline std::unique_ptr<ByteReader> failing_reader_of(std::string_view bytes) {
  return std::make_unique<PieceByteReader>(bytes, 8192, true);
}

// Every item of the stream up to its end.
inline std::vector<std::string> items_of(OptimizedPackFile file) {
  std::vector<std::string> items;
  while (auto item = file.optimized_data->next()) {
    if (const auto* chunk = std::get_if<PackFileChunk>(&*item)) {
      items.push_back(chunk->status + "|" + std::string(chunk->data.as_string_view()));
    } else {
      const auto& error = std::get<PackFileError>(*item);
      std::string text = "!";
      text += pack_file_error_variant_name(error.variant());
      text += "|";
      text += error.text();
      items.push_back(std::move(text));
    }
  }
  return items;
}

inline std::string eio_text() { return IoError::from_errno(EIO).text(); }

}  // namespace marrowkit::testing

#endif  // MARROWKIT_SRC_PACK_FILE_LINE_READER_TESTS_STREAM_TEST_SUPPORT_H_
