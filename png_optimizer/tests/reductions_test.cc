// The reductions' edge cases, one table per reduction.
#include <gtest/gtest.h>

#include <vector>

#include "png_optimizer/src/reduction/alpha.h"
#include "png_optimizer/src/reduction/bit_depth.h"
#include "png_optimizer/src/reduction/color.h"
#include "png_optimizer/src/reduction/palette.h"

namespace ferncrest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Derives the height from the data, so a test gives just the width. Rows start on byte boundaries:
// three 1-bit pixels take one byte, and two bytes make two rows.
SharedImage image_of(ColorType color_type, BitDepth depth, std::uint32_t width, Bytes data) {
  const std::size_t row = (std::size_t{width} * channels(color_type) * bits(depth) + 7) / 8;
  // A width of 0 gives empty rows; the check avoids dividing by zero.
  const auto height = static_cast<std::uint32_t>(row == 0 ? 0 : data.size() / row);
  return make_image(std::move(color_type), width, height, InterlaceMode::kNonInterlaced, depth, std::move(data));
}

// The expected result of a reduction: none, or this colour type and data.
struct Expected {
  // Empty when the reduction must return null; a test writes that as {}.
  std::optional<ColorType> color_type;
  Bytes data;
  BitDepth depth = BitDepth::kEight;
};

void expect_result(const SharedImage& result, const Expected& expected) {
  // ASSERT leaves this helper only, so the calling test goes on with its next case.
  ASSERT_EQ(result != nullptr, expected.color_type.has_value());
  if (!result) return;
  EXPECT_EQ(result->color_type, *expected.color_type) << debug_text(result->color_type);
  EXPECT_EQ(result->data, expected.data);
  EXPECT_EQ(result->bit_depth, expected.depth);
}

TEST(ZeroTransparentPixels, ClearsOnlyFullyTransparentPixels) {
  // Alpha 1 is the smallest value that must protect a pixel's colour.
  expect_result(zero_transparent_pixels(*image_of(Rgba{}, BitDepth::kEight, 2, {10, 20, 30, 0, 10, 20, 30, 1})),
                {Rgba{}, {0, 0, 0, 0, 10, 20, 30, 1}});
  // At 16 bits both alpha bytes count: 0, 1 is not transparent, though its high byte is zero.
  expect_result(zero_transparent_pixels(*image_of(GrayscaleAlpha{}, BitDepth::kSixteen, 2, {1, 2, 0, 0, 1, 2, 0, 1})),
                {GrayscaleAlpha{}, {0, 0, 0, 0, 1, 2, 0, 1}, BitDepth::kSixteen});
}

TEST(Narrow16BitSamples, KeepsEqualBytesAndScalesTheRestWhenAllowed) {
  // Without scaling, one sample with unequal bytes, such as 0x1213, stops the whole reduction.
  // With scaling the results match value / 257 rounded to nearest: 4627 / 257 is about 18.004 and
  // gives 18, while 65534 / 257 is about 254.996 and gives 255, where cutting off would give 254.
  const struct {
    Bytes samples;
    bool scale;
    std::optional<Bytes> narrowed;
  } cases[] = {
      {{0x12, 0x12, 0xAB, 0xAB}, false, Bytes{0x12, 0xAB}},
      {{0x12, 0x12, 0x12, 0x13}, false, std::nullopt},
      {{0x12, 0x13, 0x80, 0x80}, true, Bytes{18, 128}},
      {{0xFF, 0xFE, 0x00, 0x01}, true, Bytes{255, 0}},
  };
  for (const auto& test : cases) {
    const auto result = narrow_16_bit_samples(*image_of(Grayscale{}, BitDepth::kSixteen, 2, test.samples), test.scale);
    expect_result(result, test.narrowed ? Expected{Grayscale{}, *test.narrowed} : Expected{});
  }
  // A transparent value narrows like the samples.
  expect_result(narrow_16_bit_samples(
                    *image_of(Rgb{Rgb16{0x0505, 0x0606, 0x0707}}, BitDepth::kSixteen, 1, {5, 5, 6, 6, 7, 7}), false),
                {Rgb{Rgb16{5, 6, 7}}, {5, 6, 7}});
  // No sample with two equal bytes can match 0x0506, so that transparent value is dropped and the
  // image still narrows.
  expect_result(narrow_16_bit_samples(*image_of(Grayscale{0x0506}, BitDepth::kSixteen, 1, {5, 5}), false),
                {Grayscale{}, {5}});
}

TEST(CollapseGrayChannels, OnlyWhenEveryPixelIsGray) {
  // A gray transparent colour carries over as a single value.
  expect_result(collapse_gray_channels(*image_of(Rgb{Rgb16{5, 5, 5}}, BitDepth::kEight, 2, {1, 1, 1, 9, 9, 9})),
                {Grayscale{5}, {1, 9}});
  // A transparent colour of 5, 6, 5 matches no gray pixel, so dropping it changes nothing visible.
  expect_result(collapse_gray_channels(*image_of(Rgb{Rgb16{5, 6, 5}}, BitDepth::kEight, 1, {1, 1, 1})),
                {Grayscale{}, {1}});
  // Alpha takes no part in the comparison and is copied along: 1, 1, 1, 7 becomes 1, 7.
  expect_result(collapse_gray_channels(*image_of(Rgba{}, BitDepth::kEight, 2, {1, 1, 1, 7, 2, 2, 2, 0})),
                {GrayscaleAlpha{}, {1, 7, 2, 0}});
  expect_result(collapse_gray_channels(*image_of(Rgb{}, BitDepth::kSixteen, 1, {1, 2, 1, 2, 1, 2})),
                {Grayscale{}, {1, 2}, BitDepth::kSixteen});
  // 0x0102 and 0x0103 differ only in the low byte, which is enough to prevent the reduction.
  expect_result(collapse_gray_channels(*image_of(Rgb{}, BitDepth::kSixteen, 1, {1, 2, 1, 2, 1, 3})), {});
  expect_result(collapse_gray_channels(*image_of(Rgb{}, BitDepth::kEight, 2, {1, 1, 1, 1, 2, 1})), {});
}

TEST(UnpackSamplesTo8Bit, WidensGrayAndKeepsIndices) {
  // Two-bit samples scale by 255 / 3 = 85, so 3, 2, 1 become 255, 170, 85. The last two bits of
  // the byte are padding at width 3 and must not produce a pixel.
  expect_result(unpack_samples_to_8_bit(*image_of(Grayscale{}, BitDepth::kTwo, 3, {0b1110'0100})),
                {Grayscale{}, {255, 170, 85}});
  // Two rows of three pixels: the five padding bits of the first byte are skipped. The transparent
  // value scales with the samples, from 1 to 255.
  expect_result(unpack_samples_to_8_bit(*image_of(Grayscale{1}, BitDepth::kOne, 3, {0b1010'0000, 0b0100'0000})),
                {Grayscale{255}, {255, 0, 255, 0, 255, 0}});
  // Four-bit samples scale by 17: 3 becomes 51 and 15 becomes 255.
  expect_result(unpack_samples_to_8_bit(*image_of(Grayscale{3}, BitDepth::kFour, 2, {0x3F})),
                {Grayscale{51}, {51, 255}});
  // Indices must not be scaled: 15 * 17 = 255 would point far past the 16 entries.
  const ColorType palette = Indexed{std::vector<Rgba8>(16)};
  expect_result(unpack_samples_to_8_bit(*image_of(palette, BitDepth::kFour, 3, {0x1F, 0x70})), {palette, {1, 15, 7}});
}

TEST(CompactPalette, DropsUnusedAndMergesEqualEntries) {
  const Rgba8 a{1, 1, 1, 255}, b{2, 2, 2, 255}, c{3, 3, 3, 255}, d{4, 4, 4, 255};
  // An empty `expected` means that compact_palette returns null. That also holds where a
  // transparent entry could be zeroed but no entry would go away. In the last case index 7 of a
  // three-entry palette gets a new entry 3 of opaque black.
  const struct {
    const char* name;
    std::vector<Rgba8> palette;
    Bytes data;
    bool alpha_optimizations;
    Expected expected;
  } cases[] = {
      {"index 3 moves to 1", {a, b, c, d}, {0, 3, 3}, false, {Indexed{{a, d}}, {0, 1, 1}}},
      {"trailing entries cut", {a, b, c, d}, {0, 1}, false, {Indexed{{a, b}}, {0, 1}}},
      {"duplicates merge", {a, b, a}, {0, 1, 2}, false, {Indexed{{a, b}}, {0, 1, 0}}},
      {"transparent entries merge", {{1, 2, 3, 0}, {4, 5, 6, 0}}, {0, 1}, true, {Indexed{{Rgba8{}}}, {0, 0}}},
      {"transparent entries stay apart", {{1, 2, 3, 0}, {4, 5, 6, 0}}, {0, 1}, false, {}},
      {"zeroing alone changes nothing", {{1, 2, 3, 0}, a}, {0, 1}, true, {}},
      {"index past the palette is black",
       {a, b, c},
       {0, 1, 2, 7},
       false,
       {Indexed{{a, b, c, {0, 0, 0, 255}}}, {0, 1, 2, 3}}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Width 1 makes each index a row of its own.
    expect_result(
        compact_palette(*image_of(Indexed{test.palette}, BitDepth::kEight, 1, test.data), test.alpha_optimizations),
        test.expected);
  }
}

TEST(RemoveAlphaChannel, OpaqueOrFullyTransparentPixelsOnly) {
  const Bytes opaque = {1, 2, 3, 255, 4, 5, 6, 255};
  // Opaque pixels lose the channel under either value of the flag.
  expect_result(remove_alpha_channel(*image_of(Rgba{}, BitDepth::kEight, 2, opaque), false),
                {Rgb{}, {1, 2, 3, 4, 5, 6}});
  expect_result(remove_alpha_channel(*image_of(Rgba{}, BitDepth::kEight, 2, opaque), true),
                {Rgb{}, {1, 2, 3, 4, 5, 6}});
  // Gray values 0 and 1 are taken by opaque pixels: transparent ones get 2.
  const Bytes gray = {0, 255, 1, 255, 9, 0};
  expect_result(remove_alpha_channel(*image_of(GrayscaleAlpha{}, BitDepth::kEight, 3, gray), true),
                {Grayscale{2}, {0, 1, 2}});
  // Without the flag a fully transparent pixel keeps the channel in place.
  expect_result(remove_alpha_channel(*image_of(GrayscaleAlpha{}, BitDepth::kEight, 3, gray), false), {});
  // RGB: only uniform colours block a value; 16 bits: v in both bytes.
  expect_result(
      remove_alpha_channel(*image_of(Rgba{}, BitDepth::kEight, 3, {0, 0, 0, 255, 0, 1, 2, 255, 7, 7, 7, 0}), true),
      {Rgb{Rgb16{1, 1, 1}}, {0, 0, 0, 0, 1, 2, 1, 1, 1}});
  // The opaque pixel takes 0, so the transparent one gets 1, stored as 0x0101 = 257. Its own gray
  // value of 0x0303 is discarded.
  expect_result(
      remove_alpha_channel(*image_of(GrayscaleAlpha{}, BitDepth::kSixteen, 2, {0, 0, 255, 255, 3, 3, 0, 0}), true),
      {Grayscale{257}, {0, 0, 1, 1}, BitDepth::kSixteen});
  // Translucent pixels keep their alpha, whatever the flag.
  for (const bool flag : {false, true}) {
    expect_result(remove_alpha_channel(*image_of(Rgba{}, BitDepth::kEight, 1, {1, 2, 3, 128}), flag), {});
  }
  // All 256 grays are used by opaque pixels, so no value is left to mark the transparent pixel at
  // the end, and the reduction must give up.
  Bytes every_gray;
  for (int v = 0; v < 256; ++v) every_gray.insert(every_gray.end(), {static_cast<std::uint8_t>(v), 255});
  every_gray.insert(every_gray.end(), {0, 0});
  expect_result(remove_alpha_channel(*image_of(GrayscaleAlpha{}, BitDepth::kEight, 257, every_gray), true), {});
}

TEST(ExpandPaletteToChannels, TargetByPaletteAndSizeLimit) {
  const std::vector<Rgba8> colors = {{10, 20, 30, 255}, {40, 50, 60, 255}};
  const std::vector<Rgba8> grays = {{10, 10, 10, 255}, {40, 40, 40, 128}};
  // Index 5 lies past the two entries and expands to black.
  expect_result(expand_palette_to_channels(*image_of(Indexed{colors}, BitDepth::kEight, 3, {1, 0, 5}), true),
                {Rgb{}, {40, 50, 60, 10, 20, 30, 0, 0, 0}});
  // The same palette under both flag values: gray channels are used only when the flag allows
  // them, otherwise equal R, G and B are written out. The alpha of 128 forces an alpha channel in
  // both cases.
  expect_result(expand_palette_to_channels(*image_of(Indexed{grays}, BitDepth::kEight, 2, {0, 1}), true),
                {GrayscaleAlpha{}, {10, 255, 40, 128}});
  expect_result(expand_palette_to_channels(*image_of(Indexed{grays}, BitDepth::kEight, 2, {0, 1}), false),
                {Rgba{}, {10, 10, 10, 255, 40, 40, 40, 128}});
  const std::vector<Rgba8> opaque_grays = {{10, 10, 10, 255}};
  expect_result(expand_palette_to_channels(*image_of(Indexed{opaque_grays}, BitDepth::kEight, 1, {0}), true),
                {Grayscale{}, {10}});
  // 100 pixels to RGB add 200 bytes; 10001 would add 20002.
  EXPECT_NE(expand_palette_to_channels(*image_of(Indexed{colors}, BitDepth::kEight, 100, Bytes(100)), true), nullptr);
  // 30003 bytes of RGB would replace 10001 indices. With the opaque gray palette below, one sample
  // replaces one index, so the same number of pixels does not grow.
  EXPECT_EQ(expand_palette_to_channels(*image_of(Indexed{colors}, BitDepth::kEight, 10001, Bytes(10001)), true),
            nullptr);
  // ... but only 10001 to gray: taken.
  EXPECT_NE(expand_palette_to_channels(*image_of(Indexed{opaque_grays}, BitDepth::kEight, 10001, Bytes(10001)), true),
            nullptr);
}

TEST(ConvertToPalette, AtMost256ColorsInSortedOrder) {
  // First appearance numbers the colours; the palette is then sorted.
  expect_result(convert_to_palette(*image_of(Rgb{Rgb16{9, 9, 9}}, BitDepth::kEight, 3, {0, 0, 0, 9, 9, 9, 0, 0, 0})),
                {Indexed{{{9, 9, 9, 0}, {0, 0, 0, 255}}}, {1, 0, 1}});
  // In order of appearance 200, 7 and 100 are colours 0, 1 and 2. Sorting moves the transparent 7
  // to the front, so the indices 0, 1, 2 are rewritten to 1, 0, 2.
  expect_result(convert_to_palette(*image_of(Grayscale{7}, BitDepth::kEight, 3, {200, 7, 100})),
                {Indexed{{{7, 7, 7, 0}, {200, 200, 200, 255}, {100, 100, 100, 255}}}, {1, 0, 2}});
  // Gray v with alpha v gives 256 different colours, exactly as many as a palette can hold.
  Bytes pairs;
  for (int v = 0; v < 256; ++v) pairs.insert(pairs.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)});
  const auto converted = convert_to_palette(*image_of(GrayscaleAlpha{}, BitDepth::kEight, 256, pairs));
  // ASSERT, because the next line dereferences the result.
  ASSERT_NE(converted, nullptr);
  EXPECT_EQ(std::get<Indexed>(converted->color_type).palette.size(), 256u);
  // Gray 0 with alpha 1 differs from the first pair in alpha alone, yet counts as a 257th colour.
  pairs.insert(pairs.end(), {0, 1});
  EXPECT_EQ(convert_to_palette(*image_of(GrayscaleAlpha{}, BitDepth::kEight, 257, pairs)), nullptr);
}

}  // namespace
}  // namespace ferncrest
