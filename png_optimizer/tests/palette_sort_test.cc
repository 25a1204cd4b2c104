/*
 * Checks the reordering of 8-bit palettes and the sort key behind it. Lower keys come first, and
 * the pixel indexes are rewritten to follow their colours, so the picture stays the same. A null
 * result means there was nothing to do, either because the order is already right or because the
 * image does not qualify.
 */
#include <gtest/gtest.h>

#include <vector>

#include "png_optimizer/src/reduction/palette.h"

namespace ferncrest {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr Rgba8 kBlack{0, 0, 0, 255};
constexpr Rgba8 kWhite{255, 255, 255, 255};
constexpr Rgba8 kClear{0, 0, 0, 0};

SharedImage indexed(std::vector<Rgba8> palette, Bytes data, BitDepth depth = BitDepth::kEight) {
  const auto width = static_cast<std::uint32_t>(data.size());
  return make_image(Indexed{std::move(palette)}, width, 1, InterlaceMode::kNonInterlaced, depth, std::move(data));
}

TEST(ReorderPalette, TranslucentFirstThenBrightToDark) {
  // White moves to entry 0 and black to entry 1, so the indexes 0 1 1 0 become 1 0 0 1.
  const auto sorted = reorder_palette(*indexed({kBlack, kWhite}, {0, 1, 1, 0}));
  ASSERT_NE(sorted, nullptr);
  EXPECT_EQ(sorted->color_type, ColorType(Indexed{{kWhite, kBlack}}));
  EXPECT_EQ(sorted->data, (Bytes{1, 0, 0, 1}));

  // Alpha 0 comes first, then 254, then opaque white. Old index 0 becomes 2, 1 becomes 0 and 2
  // becomes 1.
  const auto translucent = reorder_palette(*indexed({kWhite, kClear, {9, 9, 9, 254}}, {0, 1, 2}));
  ASSERT_NE(translucent, nullptr);
  EXPECT_EQ(translucent->color_type, ColorType(Indexed{{kClear, {9, 9, 9, 254}, kWhite}}));
  EXPECT_EQ(translucent->data, (Bytes{2, 0, 1}));

  // An index without an entry maps to 0.
  EXPECT_EQ(reorder_palette(*indexed({kBlack, kWhite}, {0, 7}))->data, (Bytes{1, 0}));
}

TEST(ReorderPalette, NothingWhenTheOrderStaysOrTheImageDoesNotQualify) {
  EXPECT_EQ(reorder_palette(*indexed({kWhite, kWhite, kBlack}, {0, 1, 2})), nullptr);  // equal keys keep order
  // A palette with one entry or none has no other order.
  EXPECT_EQ(reorder_palette(*indexed({kBlack}, {0})), nullptr);
  EXPECT_EQ(reorder_palette(*indexed({}, {})), nullptr);
  // At 4 bits a byte holds two indexes, here 1 and 0, and such images are left alone even though
  // the palette is out of order.
  EXPECT_EQ(reorder_palette(*indexed({kBlack, kWhite}, {0x10}, BitDepth::kFour)), nullptr);
  EXPECT_EQ(reorder_palette(*make_image(Grayscale{}, 1, 1, InterlaceMode::kNonInterlaced, BitDepth::kEight, {0})),
            nullptr);
}

TEST(PaletteSortKey, OneAlphaStepOutweighsAnyColor) {
  // One alpha step is worth 262144, more than the 255000 taken off for white, the brightest
  // colour. Opaque white therefore has the key 66846720 - 255000 = 66591720, still above 254 x
  // 262144 = 66584576.
  EXPECT_EQ(palette_sort_key(kWhite), 255 * 262144 - 255000);
  EXPECT_LT(palette_sort_key({255, 255, 255, 254}), palette_sort_key(kBlack));
}

}  // namespace
}  // namespace ferncrest
