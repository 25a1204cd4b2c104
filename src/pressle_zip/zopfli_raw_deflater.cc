#include "src/pressle_zip/zopfli_raw_deflater.h"

#include <zopfli/deflate.h>
#include <zopfli/zopfli.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

namespace marrowkit {
namespace {

constexpr std::size_t kWindowSize = 32768;
constexpr int kDynamicBlocks = 2;
constexpr int kMaxBlockSplits = 15;

// Zopfli's growing output array (malloc'ed by Zopfli itself).
struct ZopfliOutput {
  unsigned char* data = nullptr;
  std::size_t size = 0;
  unsigned char bit_pointer = 0;

  ZopfliOutput() = default;
  ZopfliOutput(const ZopfliOutput&) = delete;
  ZopfliOutput& operator=(const ZopfliOutput&) = delete;
  ~ZopfliOutput() {
    std::free(data);
  }
};

}  // namespace

std::expected<std::optional<std::uint64_t>, IoError> zopfli_raw_deflate(BufferedAsyncSpooledTempFile& in,
                                                                        std::uint64_t size, int iterations,
                                                                        BufferedAsyncSpooledTempFile& out,
                                                                        std::uint64_t give_up_at) {
  ZopfliOptions options;
  ZopfliInitOptions(&options);
  options.numiterations = iterations;
  options.blocksplitting = 1;
  options.blocksplittingmax = kMaxBlockSplits;

  // Layout: [padding][window][piece]. The padding keeps every byte's index
  // congruent to its position in the whole input modulo the window size,
  // which is how Zopfli's hash chains address it, so each piece is
  // compressed exactly as within one call over all of the input.
  const std::size_t first_piece = static_cast<std::size_t>(std::min<std::uint64_t>(size, kZopfliPieceSize));
  std::vector<std::uint8_t> buffer(size > kZopfliPieceSize ? 2 * kWindowSize + kZopfliPieceSize : first_piece);
  std::size_t padding = 0;
  std::size_t window = 0;
  std::uint64_t consumed = 0;
  std::uint64_t written = 0;
  ZopfliOutput output;

  while (consumed < size) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(kZopfliPieceSize, size - consumed));
    const std::size_t start = padding + window;
    if (auto read = in.read_exact(std::span(buffer).subspan(start, piece)); !read) {
      return std::unexpected(std::move(read.error()));
    }
    consumed += piece;
    const bool final = consumed == size;
    ZopfliDeflatePart(&options, kDynamicBlocks, final ? 1 : 0, buffer.data(), start, start + piece, &output.bit_pointer,
                      &output.data, &output.size);

    // Every complete byte goes out; a last byte still taking bits stays.
    const std::size_t kept = !final && output.bit_pointer != 0 ? 1 : 0;
    const std::size_t ready = output.size - kept;
    if (auto appended = out.write_all(std::span<const std::uint8_t>(output.data, ready)); !appended) {
      return std::unexpected(std::move(appended.error()));
    }
    written += ready;
    if (written >= give_up_at) return std::optional<std::uint64_t>();
    if (kept == 1) {
      output.data[0] = output.data[output.size - 1];
      output.size = 1;
    } else {
      std::free(output.data);
      output.data = nullptr;
      output.size = 0;
    }

    if (!final) {
      const std::size_t next_window = static_cast<std::size_t>(std::min<std::uint64_t>(kWindowSize, consumed));
      const std::size_t next_padding = static_cast<std::size_t>((consumed - next_window) % kWindowSize);
      std::memmove(buffer.data() + next_padding, buffer.data() + start + piece - next_window, next_window);
      padding = next_padding;
      window = next_window;
    }
  }
  return std::optional<std::uint64_t>(written);
}

}  // namespace marrowkit
