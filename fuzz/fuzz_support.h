// Helpers of the fuzz targets: a property check that turns a broken
// property into a finding, a byte reader that hands its input out in
// pieces of chosen sizes, the draining of a pack-file stream, the
// properties shared by the line-based kinds and a scratch directory.
#ifndef MARROWKIT_FUZZ_FUZZ_SUPPORT_H_
#define MARROWKIT_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/pack_file/pack_file.h"
#include "src/util/byte_reader.h"

namespace marrowkit::fuzz {

// When `holds` is false: prints `property` to standard error and aborts,
// which libFuzzer records as a crash of the current input.
void check(bool holds, std::string_view property);

// Reads `bytes` (which must outlive the reader) in pieces: the n-th read
// returns at most piece_sizes[n % size] bytes, 0 standing for "all that
// fits". Empty `piece_sizes`: whole reads.
class PiecewiseByteReader final : public ByteReader {
 public:
  PiecewiseByteReader(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t> piece_sizes)
      : bytes_(bytes), piece_sizes_(std::move(piece_sizes)) {}
  std::expected<std::size_t, IoError> read(std::span<std::uint8_t> out) override;

 private:
  std::span<const std::uint8_t> bytes_;
  std::vector<std::uint8_t> piece_sizes_;
  std::size_t position_ = 0;
  std::size_t reads_ = 0;
};

// Everything a pack-file stream yields, read to its end.
struct DrainedStream {
  std::vector<std::uint8_t> data;     // the chunks' data, concatenated
  std::vector<std::string> statuses;  // each chunk's status
  std::vector<std::string> errors;    // each error item's text
  friend bool operator==(const DrainedStream&, const DrainedStream&) = default;
};

// Drains `stream`; a stream that yields more than `max_items` items is a
// finding (a stream that never ends).
DrainedStream drain(PackFileStream& stream, std::size_t max_items);

// The properties every line-based kind keeps, checked on `file`: the file
// read in small pieces gives what it gives read whole; when no line fails,
// processing the output again gives it back unchanged (but for a line feed
// at its end, where the last lines were dropped; and unless it starts with
// a byte order mark, which the kind may remove as line 1's, or holds a
// carriage return that would end a line).
// `make` builds the kind's stream over a reader.
using LineKindStream = std::function<std::unique_ptr<PackFileStream>(std::unique_ptr<ByteReader>)>;
// Returns what the file gave read whole.
DrainedStream check_line_kind(std::span<const std::uint8_t> file, const LineKindStream& make);

// A directory of this process's own for files a target writes, made on
// first use and removed when the process exits.
const std::filesystem::path& scratch_directory();

inline std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
inline std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace marrowkit::fuzz

#endif  // MARROWKIT_FUZZ_FUZZ_SUPPORT_H_
