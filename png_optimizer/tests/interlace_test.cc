/*
 * Checks the Adam7 conversion in both directions, first on tiny images with bytes worked out by
 * hand and then over the generated formats and several sizes. In the large test an image is
 * interlaced, converted back and compared, then the interlaced form is also filtered, compressed
 * and wrapped as a PNG for libspng to decode. The second path matters because a wrong layout that
 * both conversions agree on would still pass the round trip.
 */
#include "png_optimizer/src/interlace.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <vector>

#include "png_optimizer/src/deflate/deflater.h"
#include "png_optimizer/src/filters.h"
#include "png_optimizer/tests/png_fixtures.h"

namespace ferncrest {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Adam7, OnePixelLivesInPassOne) {
  // The single pixel sits at (0,0), which belongs to pass 1. The other six passes are empty and
  // add no bytes, so the data stays the same.
  const SharedImage pixel = make_image(Rgb{}, 1, 1, InterlaceMode::kNonInterlaced, BitDepth::kEight, {1, 2, 3});
  const SharedImage interlaced = interlace_adam7(*pixel);
  EXPECT_EQ(interlaced->interlaced, InterlaceMode::kAdam7);
  EXPECT_EQ(interlaced->data, pixel->data);
  EXPECT_EQ(deinterlace_adam7(*interlaced)->data, pixel->data);
}

TEST(Adam7, PassRowsOfNarrowPixelsEndOnByteBoundaries) {
  // 3 x 3 at 2 bits: rows 0b11'10'01'00 with a padding pair of ones.
  const SharedImage image = make_image(Grayscale{}, 3, 3, InterlaceMode::kNonInterlaced, BitDepth::kTwo,
                                       {0b1110'0111, 0b0110'1011, 0b0001'1011});
  // The samples are 3 2 1, then 1 2 2, then 0 1 2. Passes 2 and 3 start at column 4 and row 4, so
  // they are empty here, and each row of the other passes starts a new byte.
  const SharedImage interlaced = interlace_adam7(*image);
  // Pass 1: (0,0); pass 4: (2,0); pass 5: (0,2), (2,2); pass 6: (1,0), (1,2);
  // pass 7: row 1, all three.
  EXPECT_EQ(interlaced->data, (Bytes{0b1100'0000, 0b0100'0000, 0b0010'0000, 0b1000'0000, 0b0100'0000, 0b0110'1000}));
  // Padding comes back as zero.
  EXPECT_EQ(deinterlace_adam7(*interlaced)->data, (Bytes{0b1110'0100, 0b0110'1000, 0b0001'1000}));
}

// Interlacing then de-interlacing is the identity for every format, and
// libspng reads our Adam7 layout back as the original image.
TEST(Adam7, RoundTripsAndDecodesWithLibspng) {
  for (const auto& format : testing::all_formats()) {
    // The small sizes leave some passes without pixels: 2 x 9 has no column 4 for pass 2, and 7 x
    // 3 has no row 4 for pass 3.
    for (const auto& [width, height] : {std::pair{1u, 1u}, {2u, 9u}, {7u, 3u}, {13u, 17u}, {33u, 8u}}) {
      SCOPED_TRACE(testing::format_name(format) + " " + std::to_string(width) + "x" + std::to_string(height));
      const SharedImage image = testing::generated_image(format, width, height, width * height);
      const SharedImage interlaced = interlace_adam7(*image);
      const SharedImage back = deinterlace_adam7(*interlaced);
      // This holds only if any padding bits in the generated rows are zero, because de-interlacing
      // writes zeros there.
      EXPECT_EQ(back->data, image->data);
      EXPECT_EQ(back->color_type, image->color_type);
      EXPECT_EQ(back->interlaced, InterlaceMode::kNonInterlaced);

      const auto idat = compress_zlib(DeflaterChoice::libdeflate(1),
                                      apply_filter_strategy(*interlaced, FilterStrategy::kNone, false), std::nullopt);
      // The raw format keeps the PNG's own colour type and depth, so the decoded bytes can be
      // compared directly with the image data.
      const auto decoded = testing::decode_png(testing::minimal_png(*interlaced, *idat), SPNG_FMT_RAW);
      ASSERT_TRUE(decoded.has_value()) << decoded.error();
      EXPECT_EQ(decoded->interlace, 1);
      EXPECT_EQ(decoded->pixels, image->data);
    }
  }
}

}  // namespace
}  // namespace ferncrest
