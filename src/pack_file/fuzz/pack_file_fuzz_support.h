// Helpers of the pack-file kinds' fuzz targets: the draining of a
// pack-file stream and the properties shared by the line-based kinds.
#ifndef MARROWKIT_SRC_PACK_FILE_FUZZ_PACK_FILE_FUZZ_SUPPORT_H_
#define MARROWKIT_SRC_PACK_FILE_FUZZ_PACK_FILE_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "src/pack_file/pack_file.h"
#include "src/util/byte_reader.h"

namespace marrowkit::fuzz {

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
// the output holds no carriage return, and processing it again gives it
// back unchanged (but for a line feed at its end, where the last lines were
// dropped; and unless it starts with a byte order mark, which the kind may
// remove as line 1's).
// `make` builds the kind's stream over a reader of a file of `size` bytes.
using LineKindStream =
    std::function<std::unique_ptr<PackFileStream>(std::unique_ptr<ByteReader> reader, std::uint64_t size)>;
// Returns what the file gave read whole.
DrainedStream check_line_kind(std::span<const std::uint8_t> file, const LineKindStream& make);

}  // namespace marrowkit::fuzz

#endif  // MARROWKIT_SRC_PACK_FILE_FUZZ_PACK_FILE_FUZZ_SUPPORT_H_
