// Test helpers over byte readers and pack-file streams: a reader that hands
// out its input in small pieces and may then fail, and a flattening of a
// stream into strings ("status|data" for a chunk, "!Variant|text" for an
// error).
#ifndef MARROWKIT_TESTING_PACK_FILE_STREAMS_H_
#define MARROWKIT_TESTING_PACK_FILE_STREAMS_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/pack_file/pack_file.h"
#include "src/util/byte_reader.h"
#include "testing/files.h"

namespace marrowkit::testing {

// Hands out `bytes` at most `piece` bytes per read; at the end reads 0, or
// fails with EIO when `fail_at_end` is set. Counts its reads in `*reads`
// when given.
class PieceByteReader : public ByteReader {
 public:
  PieceByteReader(std::string_view bytes, std::size_t piece, bool fail_at_end = false, int* reads = nullptr)
      : bytes_(bytes), piece_(piece), fail_at_end_(fail_at_end), reads_(reads) {}

  std::expected<std::size_t, IoError> read(std::span<std::uint8_t> out) override;

 private:
  std::string bytes_;
  std::size_t piece_;
  bool fail_at_end_;
  int* reads_;
  std::size_t position_ = 0;
};

std::unique_ptr<ByteReader> reader_of(std::string_view bytes, std::size_t piece = 8192);
std::unique_ptr<ByteReader> failing_reader_of(std::string_view bytes);

// The text of the I/O error that PieceByteReader fails with.
std::string eio_text();

// The bytes as text.
std::string text_of(const SharedBytes& bytes);

// Every item of the file's stream up to its end.
std::vector<std::string> items_of(OptimizedPackFile file);

}  // namespace marrowkit::testing

#endif  // MARROWKIT_TESTING_PACK_FILE_STREAMS_H_
