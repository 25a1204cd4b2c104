// zlib streams of filtered image data, from libdeflate or Zopfli, under an
// optional size limit.
//
// libdeflate compressors are kept one per thread and level and reused;
// they are freed when their thread ends. Zopfli's stream gets its zlib
// container here: header 78 DA, raw Deflate (dynamic blocks, at most 15
// block splits), big-endian Adler-32 of the input.
#ifndef MARROWKIT_PNG_OPTIMIZER_SRC_DEFLATE_DEFLATER_H_
#define MARROWKIT_PNG_OPTIMIZER_SRC_DEFLATE_DEFLATER_H_

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "png_optimizer/optimization_options.h"
#include "png_optimizer/png_optimizer_error.h"

struct libdeflate_compressor;

namespace ferncrest {

// A size limit in bytes; absent means none.
using SizeLimit = std::optional<std::uint64_t>;

inline constexpr std::uint8_t kMaxLibdeflateLevel = 12;

// This thread's compressor at `level` (0 to 12; above is an internal
// error). Owned by the thread; valid until the thread ends.
libdeflate_compressor* thread_libdeflate_compressor(std::uint8_t level);

// The zlib stream of `data` at libdeflate `level`. With a limit the
// result may run up to 9 bytes past it (only compress_zlib cuts exactly);
// one that does not fit in limit + 9 bytes is DeflatedDataTooLong with
// the limit (with the compress bound when there is no limit).
std::expected<std::vector<std::uint8_t>, PngOptimizerError> compress_with_libdeflate(std::span<const std::uint8_t> data,
                                                                                     std::uint8_t level,
                                                                                     SizeLimit limit);

// The zlib stream of `data` by `choice`; DeflatedDataTooLong carrying the
// limit when a limit is set and the stream is longer than it. A Zopfli
// iteration count of 0 runs one iteration (Zopfli writes an empty stream
// for 0).
std::expected<std::vector<std::uint8_t>, PngOptimizerError> compress_zlib(DeflaterChoice choice,
                                                                          std::span<const std::uint8_t> data,
                                                                          SizeLimit limit);

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_SRC_DEFLATE_DEFLATER_H_
