/*
 * Checks the zlib streams of both compressors: that they inflate to the input, and how a size
 * limit turns a result into an error. The inputs are generated, either noise that hardly
 * compresses or repetitive text. Limits are set from the size of an unlimited run of the same
 * input, which places them to the byte. The remaining tests cover the level range and the display
 * text.
 */
#include "png_optimizer/src/deflate/deflater.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <random>
#include <vector>

#include "png_optimizer/tests/png_fixtures.h"
#include "src/util/internal_error.h"

namespace ferncrest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The generator's sequence for a given seed is fixed by the C++ standard, so the data, and with it
// the stream sizes the tests rely on, is the same in each run.
Bytes random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

// Repeats a 26-byte phrase, raising its bytes by one more every 500 bytes (modulo 256): byte 500
// is the space at phrase position 6 plus 1, so 33. The data compresses well without being one
// single repeat.
Bytes text_like(std::size_t size) {
  Bytes bytes(size);
  const std::string_view words = "filter rows, then deflate ";
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(static_cast<unsigned char>(words[i % words.size()]) + i / 500);
  }
  return bytes;
}

// libdeflate 1.14 needs 9 bytes of room past its result (stored blocks
// of random data show it): a stream of exactly limit + 9 bytes is found.
TEST(CompressWithLibdeflate, ResultsMayRunNineBytesPastTheLimit) {
  const Bytes data = random_bytes(300, 1);
  const auto unlimited = compress_with_libdeflate(data, 5, std::nullopt);
  ASSERT_TRUE(unlimited.has_value());
  const std::uint64_t n = unlimited->size();
  EXPECT_EQ(testing::inflate_zlib(*unlimited, 1000), data);

  const auto nine_over = compress_with_libdeflate(data, 5, n - 9);
  ASSERT_TRUE(nine_over.has_value());
  EXPECT_EQ(*nine_over, *unlimited);
  const auto ten_over = compress_with_libdeflate(data, 5, n - 10);
  ASSERT_FALSE(ten_over.has_value());
  EXPECT_EQ(ten_over.error(), PngOptimizerError::deflated_data_too_long(n - 10));
}

// The 11 extra bytes are 2 of zlib header, 5 of stored block header and 4 of checksum. Limits 100
// and 104 lie within the nine bytes that compress_with_libdeflate lets pass, so these errors show
// that compress_zlib holds its result to the limit itself.
TEST(CompressZlib, CutsExactlyAtTheLimit) {
  const Bytes data = random_bytes(94, 2);  // a stored block: 94 + 11 = 105 bytes
  const auto unlimited = compress_zlib(DeflaterChoice::libdeflate(12), data, std::nullopt);
  ASSERT_TRUE(unlimited.has_value());
  ASSERT_EQ(unlimited->size(), 105u);
  EXPECT_EQ(compress_zlib(DeflaterChoice::libdeflate(12), data, 100).error(),
            PngOptimizerError::deflated_data_too_long(100));
  EXPECT_EQ(compress_zlib(DeflaterChoice::libdeflate(12), data, 104).error(),
            PngOptimizerError::deflated_data_too_long(104));
  EXPECT_EQ(compress_zlib(DeflaterChoice::libdeflate(12), data, 105), unlimited);
  EXPECT_EQ(compress_zlib(DeflaterChoice::zopfli(1), data, 100).error(),
            PngOptimizerError::deflated_data_too_long(100));
}

TEST(CompressZlib, ZopfliStreamHasItsZlibHeadAndBigEndianAdler32) {
  for (const std::uint8_t iterations : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{15}}) {
    const Bytes data = text_like(5000);
    const auto stream = compress_zlib(DeflaterChoice::zopfli(iterations), data, std::nullopt);
    ASSERT_TRUE(stream.has_value());
    // Two head bytes and four checksum bytes make 6, so a longer stream also has deflate data
    // between them.
    ASSERT_GT(stream->size(), 6u);
    EXPECT_EQ((*stream)[0], 0x78);
    EXPECT_EQ((*stream)[1], 0xDA);
    // The expected checksum is computed from the input, not read from the stream; 1 is the
    // starting value of Adler-32.
    const std::uint32_t adler = libdeflate_adler32(1, data.data(), data.size());
    EXPECT_EQ(Bytes(stream->end() - 4, stream->end()),
              (Bytes{static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
                     static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)}));
    EXPECT_EQ(testing::inflate_zlib(*stream, data.size()), data) << int{iterations};
  }
  // An empty input is a valid empty stream too.
  const auto empty = compress_zlib(DeflaterChoice::zopfli(5), {}, std::nullopt);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(testing::inflate_zlib(*empty, 1).empty());
}

// At 1.1 million bytes the input is too long for a single master block; the round trip shows that
// the pieces join into one valid stream.
TEST(CompressZlib, ZopfliCrossesMasterBlocks) {
  const Bytes data = text_like(1'100'000);
  const auto stream = compress_zlib(DeflaterChoice::zopfli(1), data, std::nullopt);
  ASSERT_TRUE(stream.has_value());
  EXPECT_EQ(testing::inflate_zlib(*stream, data.size()), data);
}

// A level out of range throws, unlike a stream over the limit, which comes back as an error value.
TEST(CompressWithLibdeflate, LevelAbove12IsAnInternalError) {
  EXPECT_THROW((void)compress_with_libdeflate(Bytes{1}, 13, std::nullopt), marrowkit::InternalError);
}

// For libdeflate the text is the level; for Zopfli the iteration count does not show.
TEST(DeflaterChoice, DisplayText) {
  EXPECT_EQ(display_text(DeflaterChoice::libdeflate(12)), "12");
  EXPECT_EQ(display_text(DeflaterChoice::zopfli(15)), "zopfli");
  EXPECT_EQ(display_text(DeflaterChoice::zopfli(0)), "zopfli");
}

}  // namespace
}  // namespace ferncrest
