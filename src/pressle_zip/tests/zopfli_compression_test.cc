/*
 * Checks the iteration count chosen for an entry size, and the raw Deflate compressor that works
 * in pieces. The compressor is fed through spooled stores, and its output is compared byte for
 * byte with a single ZopfliDeflate call over the same data. Decompressing has to give the input
 * back, and a separate case covers giving up when compression gains nothing.
 */
#include <gtest/gtest.h>
#include <zopfli/deflate.h>
#include <zopfli/zopfli.h>

#include <cstdint>
#include <cstdlib>
#include <limits>

#include "src/pressle_zip/buffered_async_spooled_temp_file.h"
#include "src/pressle_zip/tests/zip_test_support.h"
#include "src/pressle_zip/zopfli_iteration_model.h"
#include "src/pressle_zip/zopfli_raw_deflater.h"
#include "testing/temp_dir.h"

namespace marrowkit {
namespace {

using testing::Bytes;

TEST(ZopfliIterationModel, IterationsFallWithTheEntrySize) {
  constexpr std::uint32_t kKiB = 1024;
  constexpr std::uint32_t kMiB = 1024 * kKiB;
  struct Case {
    std::uint8_t base;
    std::uint32_t size;
    int iterations;
  };
  // Base 20 holds 20 iterations up to 1 MiB, then falls to 17, 6 and 1 as the size doubles. The
  // base is no upper limit: base 1 still gives 20 at 64 KiB.
  const Case cases[] = {
      {20, 1, 20},        {20, 64 * kKiB, 20}, {20, kMiB, 20},     {20, 2 * kMiB, 17},
      {20, 4 * kMiB, 6},  {20, 8 * kMiB, 1},   {20, 64 * kMiB, 1}, {20, std::numeric_limits<std::uint32_t>::max(), 1},
      {1, 64 * kKiB, 20}, {1, kMiB, 6},        {1, 2 * kMiB, 1},   {1, 100 * kMiB, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZopfliIterationModel(c.base).iterations(c.size), c.iterations)
        << "base " << int{c.base} << " size " << c.size;
  }
}

Bytes zopfli_in_one_call(const Bytes& data, int iterations) {
  ZopfliOptions options;
  ZopfliInitOptions(&options);
  options.numiterations = iterations;
  options.blocksplittingmax = 15;
  unsigned char bit_pointer = 0;
  unsigned char* out = nullptr;
  std::size_t out_size = 0;
  // Block type 2 (dynamic trees) and final flag 1 make a complete Deflate stream. Zopfli allocates
  // `out` with malloc, hence the free() below.
  ZopfliDeflate(&options, 2, 1, data.data(), data.size(), &bit_pointer, &out, &out_size);
  Bytes result(out, out + out_size);
  std::free(out);
  return result;
}

// Compresses through spooled stores that spill (limit 0) or stay in memory.
std::optional<Bytes> deflate_spooled(const Bytes& data, std::uint64_t limit, int iterations) {
  BufferedAsyncSpooledTempFile in(limit);
  BufferedAsyncSpooledTempFile out(limit);
  EXPECT_TRUE(in.write_all(data).has_value());
  // Writing leaves the position at the end, so the compressor has to be sent back to the first
  // byte.
  EXPECT_TRUE(in.seek(SeekFrom::start(0)).has_value());
  auto size = zopfli_raw_deflate(in, data.size(), iterations, out, data.size());
  EXPECT_TRUE(size.has_value());
  // An error and a deliberate give-up both become nullopt, but an error has already failed the
  // check above.
  if (!size || !size->has_value()) return std::nullopt;
  // The end position has to match the reported size, so stray extra output is noticed.
  EXPECT_EQ(out.seek(SeekFrom::end(0)).value(), **size);
  EXPECT_TRUE(out.seek(SeekFrom::start(0)).has_value());
  Bytes compressed(**size);
  EXPECT_TRUE(out.read_exact(compressed).has_value());
  return compressed;
}

TEST(ZopfliRawDeflate, PiecesGiveTheOutputOfOneCallOverAllOfTheData) {
  testing::TempDir tmpdir(/*as_tmpdir=*/true);
  // Two pieces, with matches that reach back across the boundary; read
  // from and written to spilled stores.
  const Bytes data = testing::letter_noise(kZopfliPieceSize + 150'000, 3);
  const Bytes one_call = zopfli_in_one_call(data, 1);
  const std::optional<Bytes> pieces = deflate_spooled(data, 0, 1);
  ASSERT_TRUE(pieces.has_value());
  EXPECT_EQ(*pieces, one_call);
  // Equality with one_call is checked above, so one round trip covers both outputs.
  EXPECT_EQ(testing::inflate(one_call, data.size()), data);
}

TEST(ZopfliRawDeflate, GivesUpOnceTheOutputIsNoSmallerThanTheInput) {
  // Random bytes do not shrink, so the output reaches the 3000-byte limit and no result comes
  // back.
  EXPECT_FALSE(deflate_spooled(testing::random_bytes(3000, 1), 1 << 20, 1).has_value());
  const Bytes small =
      testing::bytes_of("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
  const std::optional<Bytes> compressed = deflate_spooled(small, 1 << 20, 5);
  ASSERT_TRUE(compressed.has_value());
  EXPECT_EQ(testing::inflate(*compressed, small.size()), small);
}

}  // namespace
}  // namespace marrowkit
