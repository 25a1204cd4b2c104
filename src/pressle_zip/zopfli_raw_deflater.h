// zopfli_raw_deflate: raw Deflate (no zlib or gzip wrapper) with Zopfli,
// dynamic Huffman blocks, at most 15 block splits. The input reaches Zopfli
// in pieces of 1,000,000 bytes, each with the 32 KiB before it as its back
// window, so memory stays bounded by about one piece whatever the entry's
// size, and the output is the same as compressing all of it in one call.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_ZOPFLI_RAW_DEFLATER_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_ZOPFLI_RAW_DEFLATER_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>

#include "src/pressle_zip/buffered_async_spooled_temp_file.h"
#include "src/util/io_error.h"

namespace marrowkit {

inline constexpr std::size_t kZopfliPieceSize = 1'000'000;

// Compresses the `size` bytes that `in` holds from its position, appending
// the result to `out`, and returns the compressed length. Returns nullopt
// as soon as the output reaches `give_up_at` bytes: then it cannot be
// smaller than that any more, and what `out` holds is incomplete.
std::expected<std::optional<std::uint64_t>, IoError> zopfli_raw_deflate(BufferedAsyncSpooledTempFile& in,
                                                                        std::uint64_t size, int iterations,
                                                                        BufferedAsyncSpooledTempFile& out,
                                                                        std::uint64_t give_up_at);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_ZOPFLI_RAW_DEFLATER_H_
