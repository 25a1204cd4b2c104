/*
 * Feeds byte readers with controlled piece sizes and failures, and turns the resulting pack-file
 * streams into strings that tests can compare.
 */
#include "testing/pack_file_streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace marrowkit::testing {

std::expected<std::size_t, IoError> PieceByteReader::read(std::span<std::uint8_t> out) {
  if (reads_ != nullptr) ++*reads_;
  // Ten bytes with a piece of 4 come out as 4, 4 and 2; the next read finds nothing left.
  const std::size_t n = std::min({out.size(), piece_, bytes_.size() - position_});
  // An empty `out` also gives n == 0 but says nothing about the end, so it does not fail. The
  // position stays put, so later reads fail again.
  if (n == 0 && fail_at_end_ && !out.empty()) return std::unexpected(IoError::from_errno(EIO));
  std::memcpy(out.data(), bytes_.data() + position_, n);
  position_ += n;
  return n;
}

std::unique_ptr<ByteReader> reader_of(std::string_view bytes, std::size_t piece) {
  return std::make_unique<PieceByteReader>(bytes, piece);
}

std::unique_ptr<ByteReader> failing_reader_of(std::string_view bytes) {
  return std::make_unique<PieceByteReader>(bytes, 8192, true);
}

std::string eio_text() {
  return IoError::from_errno(EIO).text();
}

std::string text_of(const SharedBytes& bytes) {
  const auto span = bytes.span();
  return std::string(span.begin(), span.end());
}

std::vector<std::string> items_of(OptimizedPackFile file) {
  std::vector<std::string> items;
  // An error item does not end the loop; it is recorded in its place and the stream is asked
  // again.
  while (auto item = file.optimized_data->next()) {
    if (const auto* chunk = std::get_if<PackFileChunk>(&*item)) {
      items.push_back(chunk->status + "|" + text_of(chunk->data));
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

}  // namespace marrowkit::testing
