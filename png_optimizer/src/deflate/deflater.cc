#include "png_optimizer/src/deflate/deflater.h"

#include <libdeflate.h>
#include <zopfli/deflate.h>
#include <zopfli/zopfli.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "src/util/internal_error.h"

namespace ferncrest {
namespace {

struct CompressorDeleter {
  void operator()(libdeflate_compressor* compressor) const {
    libdeflate_free_compressor(compressor);
  }
};

// libdeflate 1.14 gives up on an output buffer unless it has room past
// what it finally writes: 8 bytes of padding for its bit writer, and one
// more since it counts reaching the end of the buffer as overflow. A
// stream of n bytes therefore needs n + 9 bytes of room.
constexpr std::size_t kLibdeflateSlack = 9;
// How far a libdeflate result may run past its limit.
constexpr std::uint64_t kLimitOvershoot = 9;

constexpr int kZopfliDynamicBlocks = 2;
constexpr int kZopfliMaxBlockSplits = 15;

void append_big_endian_32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::vector<std::uint8_t> compress_with_zopfli(std::span<const std::uint8_t> data, std::uint8_t iterations) {
  std::vector<std::uint8_t> out;
  out.reserve(std::max<std::size_t>(1024, data.size() / 20));
  out.push_back(0x78);
  out.push_back(0xDA);

  ZopfliOptions options;
  ZopfliInitOptions(&options);
  options.numiterations = std::max<int>(1, iterations);
  options.blocksplitting = 1;
  options.blocksplittingmax = kZopfliMaxBlockSplits;
  unsigned char bit_pointer = 0;
  unsigned char* deflated = nullptr;
  std::size_t deflated_size = 0;
  // Zopfli cuts the input into master blocks of 1,000,000 bytes itself,
  // each compressed with the 32 KiB before it as history.
  ZopfliDeflate(&options, kZopfliDynamicBlocks, 1, data.data(), data.size(), &bit_pointer, &deflated, &deflated_size);
  const std::unique_ptr<unsigned char, decltype(&std::free)> owned(deflated, &std::free);
  out.insert(out.end(), deflated, deflated + deflated_size);
  append_big_endian_32(out, libdeflate_adler32(1, data.data(), data.size()));
  return out;
}

}  // namespace

libdeflate_compressor* thread_libdeflate_compressor(std::uint8_t level) {
  if (level > kMaxLibdeflateLevel) marrowkit::internal_error("libdeflate level above 12");
  thread_local std::array<std::unique_ptr<libdeflate_compressor, CompressorDeleter>, kMaxLibdeflateLevel + 1>
      compressors;
  auto& compressor = compressors[level];
  if (!compressor) {
    compressor.reset(libdeflate_alloc_compressor(level));
    if (!compressor) marrowkit::internal_error("libdeflate_alloc_compressor returned NULL: out of memory");
  }
  return compressor.get();
}

std::expected<std::vector<std::uint8_t>, PngOptimizerError> compress_with_libdeflate(std::span<const std::uint8_t> data,
                                                                                     std::uint8_t level,
                                                                                     SizeLimit limit) {
  libdeflate_compressor* compressor = thread_libdeflate_compressor(level);
  const std::uint64_t bound = libdeflate_zlib_compress_bound(compressor, data.size());
  // A result never exceeds the bound, so a larger limit needs no more room.
  const std::uint64_t capacity = (limit && *limit < bound ? *limit : bound) + kLimitOvershoot;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(capacity) + kLibdeflateSlack);
  const std::size_t written = libdeflate_zlib_compress(compressor, data.data(), data.size(), out.data(), out.size());
  if (written == 0 || written > capacity) {
    return std::unexpected(PngOptimizerError::deflated_data_too_long(static_cast<std::size_t>(limit.value_or(bound))));
  }
  out.resize(written);
  return out;
}

std::expected<std::vector<std::uint8_t>, PngOptimizerError> compress_zlib(DeflaterChoice choice,
                                                                          std::span<const std::uint8_t> data,
                                                                          SizeLimit limit) {
  std::vector<std::uint8_t> stream;
  if (choice.kind == DeflaterChoice::Kind::kLibdeflate) {
    auto compressed = compress_with_libdeflate(data, choice.value, limit);
    if (!compressed) return compressed;
    stream = std::move(*compressed);
  } else {
    stream = compress_with_zopfli(data, choice.value);
  }
  if (limit && stream.size() > *limit) {
    return std::unexpected(PngOptimizerError::deflated_data_too_long(static_cast<std::size_t>(*limit)));
  }
  return stream;
}

}  // namespace ferncrest
