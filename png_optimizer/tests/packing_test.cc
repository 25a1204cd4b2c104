/*
 * Checks how 8-bit gray and palette images are packed into 1, 2 or 4 bits a sample. Two small
 * builders make the inputs, a table pairs each with the expected depth and bytes, and a null
 * result means that the image was not packed. Separate tests cover the transparent shade, which
 * must be converted along with the samples, and images that do not qualify.
 */
#include <gtest/gtest.h>

#include <vector>

#include "png_optimizer/src/reduction/bit_depth.h"

namespace ferncrest {
namespace {

using Bytes = std::vector<std::uint8_t>;

SharedImage gray(std::uint32_t width, Bytes data, std::optional<std::uint16_t> shade = std::nullopt) {
  // The height follows from the data, so 6 bytes at width 3 give 2 rows. The width must not be
  // zero and the data must hold whole rows; empty data gives height 0.
  const auto height = static_cast<std::uint32_t>(data.size() / width);
  return make_image(Grayscale{shade}, width, height, InterlaceMode::kNonInterlaced, BitDepth::kEight, std::move(data));
}

// Makes a single row, one byte a pixel. The palette entries are all the same because the cases
// vary only the palette size and the indexes.
SharedImage indexed(std::size_t palette_size, Bytes data) {
  const auto width = static_cast<std::uint32_t>(data.size());
  return make_image(Indexed{std::vector<Rgba8>(palette_size, Rgba8{1, 2, 3, 255})}, width, 1,
                    InterlaceMode::kNonInterlaced, BitDepth::kEight, std::move(data));
}

struct PackCase {
  const char* name;
  SharedImage image;
  std::optional<BitDepth> depth;  // none: does not pack
  Bytes data;
};

TEST(PackSamplesToLowBitDepth, ChoosesTheSmallestDepthThatHoldsEverySample) {
  // A gray sample fits a depth if its byte repeats a pattern of that many bits. 0x55 is 01 four
  // times and becomes 1 at 2 bits, 0x11 needs 4 bits, and 0x12 has unequal halves and blocks
  // packing. For palettes the entry count decides, not the indexes used: 15 and 3 fit 4 bits, yet
  // 17 entries prevent packing. Rows are padded to whole bytes, so FF 55 AA becomes 11 01 10 and
  // two zero bits.
  const PackCase cases[] = {
      {"black and white", gray(4, {0, 255, 255, 0}), BitDepth::kOne, {0b0110'0000}},
      {"four shades", gray(4, {0x00, 0x55, 0xAA, 0xFF}), BitDepth::kTwo, {0b0001'1011}},
      {"one 0x11", gray(4, {0x00, 0x55, 0x11, 0xFF}), BitDepth::kFour, {0x05, 0x1F}},
      {"one 0x12", gray(4, {0x00, 0x55, 0x12, 0xFF}), std::nullopt, {}},
      {"3 pixels a row, padded",
       gray(3, {0xFF, 0x55, 0xAA, 0x00, 0x00, 0xFF}),
       BitDepth::kTwo,
       {0b1101'1000, 0b0000'1100}},
      {"no data", gray(1, {}), BitDepth::kOne, {}},
      {"2 palette entries", indexed(2, {1, 0, 1}), BitDepth::kOne, {0b1010'0000}},
      {"16 palette entries", indexed(16, {15, 3}), BitDepth::kFour, {0xF3}},
      {"17 palette entries", indexed(17, {15, 3}), std::nullopt, {}},
  };
  for (const PackCase& test : cases) {
    SCOPED_TRACE(test.name);
    const SharedImage packed = pack_samples_to_low_bit_depth(*test.image);
    // Stops on a wrong null or non-null result, so the depth is read below only where one is
    // expected.
    ASSERT_EQ(packed != nullptr, test.depth.has_value());
    if (!packed) continue;
    EXPECT_EQ(packed->bit_depth, *test.depth);
    EXPECT_EQ(packed->data, test.data);
    EXPECT_EQ(packed->color_type, test.image->color_type);
    EXPECT_EQ(packed->width, test.image->width);
  }
}

TEST(PackSamplesToLowBitDepth, KeepsATransparentShadeOnlyWhenASampleCanHaveIt) {
  const Bytes four_shades = {0x00, 0x55, 0xAA, 0xFF};
  // The samples need 2 bits, where 0x55 becomes shade 1. In the next case 0x56 has no 2-bit form,
  // so no packed sample could match it and the shade is dropped.
  EXPECT_EQ(pack_samples_to_low_bit_depth(*gray(4, four_shades, 0x55))->color_type, ColorType(Grayscale{1}));
  EXPECT_EQ(pack_samples_to_low_bit_depth(*gray(4, four_shades, 0x56))->color_type, ColorType(Grayscale{}));
  // Black and white pack to 1 bit, so 0xFF turns into 1 here, not the 3 it would be at 2 bits.
  EXPECT_EQ(pack_samples_to_low_bit_depth(*gray(4, {0, 255}, 0xFF))->color_type, ColorType(Grayscale{1}));
}

TEST(PackSamplesToLowBitDepth, OnlyEightBitGrayAndPalettes) {
  EXPECT_EQ(pack_samples_to_low_bit_depth(
                *make_image(Rgb{}, 1, 1, InterlaceMode::kNonInterlaced, BitDepth::kEight, {0, 0, 0})),
            nullptr);
  // The sample 0 would fit a single bit, but an image already below 8 bits is not packed again.
  EXPECT_EQ(pack_samples_to_low_bit_depth(
                *make_image(Grayscale{}, 1, 1, InterlaceMode::kNonInterlaced, BitDepth::kFour, {0})),
            nullptr);
}

}  // namespace
}  // namespace ferncrest
