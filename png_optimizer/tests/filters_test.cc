#include "png_optimizer/src/filters.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <vector>

#include "png_optimizer/src/deflate/deflater.h"
#include "png_optimizer/src/interlace.h"
#include "png_optimizer/src/row_filter.h"
#include "png_optimizer/src/row_scorer.h"
#include "png_optimizer/tests/png_fixtures.h"

namespace ferncrest {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr FilterStrategy kAllStrategies[] = {
    FilterStrategy::kNone,   FilterStrategy::kSub,    FilterStrategy::kUp,      FilterStrategy::kAverage,
    FilterStrategy::kPaeth,  FilterStrategy::kMinSum, FilterStrategy::kEntropy, FilterStrategy::kBigrams,
    FilterStrategy::kBigEnt, FilterStrategy::kBrute};

Bytes filtered(std::uint8_t type, const Bytes& row, const Bytes& previous, std::size_t bpp, std::size_t alpha_bytes,
               Bytes* rewritten = nullptr) {
  FilteredRow out;
  out.filter(type, RowLayout{bpp, alpha_bytes}, row, previous);
  if (rewritten) rewritten->assign(out.row().begin(), out.row().end());
  return Bytes(out.bytes().begin(), out.bytes().end());
}

std::int64_t cost(FilterStrategy heuristic, const Bytes& candidate) {
  return RowScorer(heuristic).cost(candidate).value();
}

TEST(FilterRow, FiveFilterTypesAgainstTheirDefinitions) {
  const Bytes previous = {30, 50, 40, 0};
  const Bytes row = {10, 200, 7, 9};
  EXPECT_EQ(filtered(0, row, previous, 1, 0), (Bytes{0, 10, 200, 7, 9}));
  EXPECT_EQ(filtered(1, row, previous, 1, 0), (Bytes{1, 10, 190, 63, 2}));
  EXPECT_EQ(filtered(2, row, previous, 1, 0), (Bytes{2, 236, 150, 223, 9}));
  // Average: row - floor((left + above) / 2).
  EXPECT_EQ(filtered(3, row, previous, 1, 0), (Bytes{3, 251, 170, 143, 6}));
  // Paeth predicts above, upper left, left and above again here.
  EXPECT_EQ(filtered(4, row, previous, 1, 0), (Bytes{4, 236, 170, 63, 9}));
  // The look-back distance is the bytes per pixel.
  EXPECT_EQ(filtered(1, {1, 2, 5, 9}, Bytes(4, 0), 2, 0), (Bytes{1, 1, 2, 4, 7}));
}

TEST(FilterRow, RewritesTransparentPixelsToThePrediction) {
  const Bytes zero(8, 0);
  // Opaque red, then transparent blue: Sub makes it red, residual 0.
  Bytes rewritten;
  EXPECT_EQ(filtered(1, {255, 0, 0, 255, 0, 0, 255, 0}, zero, 4, 1, &rewritten),
            (Bytes{1, 255, 0, 0, 255, 0, 0, 0, 1}));
  EXPECT_EQ(rewritten, (Bytes{255, 0, 0, 255, 255, 0, 0, 0}));
  // None rewrites nothing.
  EXPECT_EQ(filtered(0, {255, 0, 0, 255, 0, 0, 255, 0}, zero, 4, 1, &rewritten),
            (Bytes{0, 255, 0, 0, 255, 0, 0, 255, 0}));
  // A row of transparent pixels keeps pixel 0's colour, and the rest copy it.
  filtered(1, {7, 8, 9, 0, 1, 2, 3, 0}, zero, 4, 1, &rewritten);
  EXPECT_EQ(rewritten, (Bytes{7, 8, 9, 0, 7, 8, 9, 0}));
  // Paeth: a transparent first pixel takes the smaller of the reference
  // pixel (the first opaque one, red 200) and the pixel above.
  filtered(4, {0, 0, 0, 0, 200, 0, 0, 255}, {100, 0, 0, 255, 0, 0, 0, 0}, 4, 1, &rewritten);
  EXPECT_EQ(rewritten[0], 100);
  EXPECT_EQ(filtered(4, {0, 0, 0, 0, 200, 0, 0, 255}, {250, 0, 0, 255, 0, 0, 0, 0}, 4, 1, &rewritten)[1], 206);
  EXPECT_EQ(rewritten[0], 200);
  // Average: (left + above) / 2 without overflow.
  filtered(3, {250, 0, 0, 255, 0, 0, 0, 0}, {0, 0, 0, 0, 240, 0, 0, 0}, 4, 1, &rewritten);
  EXPECT_EQ(rewritten[4], 245);
}

TEST(FilterRow, HeuristicScoresCountTheTypeByte) {
  for (std::uint8_t type = 0; type <= 4; ++type) {
    EXPECT_EQ(cost(FilterStrategy::kMinSum, filtered(type, Bytes(6, 0), Bytes(6, 0), 1, 0)), type);
  }
  EXPECT_EQ(cost(FilterStrategy::kMinSum, Bytes{0x80, 0xFF, 0x01}), 130);
  // A row whose sum passes 32 bits.
  constexpr std::size_t kLong = (std::size_t{1} << 25) + 3;
  EXPECT_EQ(cost(FilterStrategy::kMinSum, Bytes(kLong, 0x80)), 128 * static_cast<std::int64_t>(kLong));
  // Entropy sums, negated as costs: 5 x floor(log2 5) + 2 x (5 - 4) = 12;
  // single bytes count 0.
  EXPECT_EQ(cost(FilterStrategy::kEntropy, Bytes{1, 1, 1, 1, 1}), -12);
  EXPECT_EQ(cost(FilterStrategy::kEntropy, Bytes{0, 1, 2, 3}), 0);
  EXPECT_EQ(cost(FilterStrategy::kBigrams, Bytes{1, 2, 1, 2, 3}), 3);
  // Pairs (1,1) x 4: 4 x 2 + 0 = 8.
  EXPECT_EQ(cost(FilterStrategy::kBigEnt, Bytes{1, 1, 1, 1, 1}), -8);
}

ImageData one_image(std::uint32_t width, std::uint32_t height, InterlaceMode mode, Bytes data) {
  return ImageData{Grayscale{}, width, height, mode, BitDepth::kEight, std::move(data)};
}

TEST(ApplyFilterStrategy, FirstRowsAndPasses) {
  // Paeth on a first row runs against a zero row.
  EXPECT_EQ(
      apply_filter_strategy(one_image(3, 1, InterlaceMode::kNonInterlaced, {5, 9, 4}), FilterStrategy::kPaeth, false),
      (Bytes{4, 5, 4, 251}));
  // In an Adam7 image the first row of every pass is filtered with None.
  const ImageData adam7 = one_image(5, 5, InterlaceMode::kAdam7, Bytes(25, 7));
  const Bytes out = apply_filter_strategy(adam7, FilterStrategy::kPaeth, false);
  ASSERT_EQ(out.size(), 25u + 11u);
  std::vector<std::uint8_t> types;
  for (std::size_t at = 0, i = 0; i < 11; ++i) {
    static constexpr std::size_t kPixels[] = {1, 1, 2, 1, 1, 3, 2, 2, 2, 5, 5};
    types.push_back(out[at]);
    at += kPixels[i] + 1;
  }
  EXPECT_EQ(types, (std::vector<std::uint8_t>{0, 0, 0, 0, 4, 0, 0, 4, 4, 0, 4}));
  // The heuristics pick per row; on the first row of an Adam7 pass they
  // try only None and Sub. 64, 32, 16, 8 is cheapest with Average.
  EXPECT_EQ(apply_filter_strategy(one_image(4, 2, InterlaceMode::kNonInterlaced, {5, 5, 5, 5, 5, 5, 5, 5}),
                                  FilterStrategy::kMinSum, false),
            (Bytes{1, 5, 0, 0, 0, 2, 0, 0, 0, 0}));
  EXPECT_EQ(apply_filter_strategy(one_image(4, 1, InterlaceMode::kNonInterlaced, {64, 32, 16, 8}),
                                  FilterStrategy::kMinSum, false)[0],
            3);
  Bytes pass_1(32, 0);
  for (std::size_t k = 0; k < 4; ++k) pass_1[8 * k] = static_cast<std::uint8_t>(64 >> k);
  const Bytes first_pass = apply_filter_strategy(
      *interlace_adam7(one_image(32, 1, InterlaceMode::kNonInterlaced, pass_1)), FilterStrategy::kMinSum, false);
  EXPECT_EQ(Bytes(first_pass.begin(), first_pass.begin() + 5), (Bytes{0, 64, 32, 16, 8}));
}

// Every strategy, on every colour type and bit depth, interlaced or not,
// with and without rewriting: the filtered rows, compressed into a PNG,
// decode with libspng to the original pixels (with rewriting: the same
// alpha, and the same colour wherever alpha is not 0).
TEST(ApplyFilterStrategy, DecodesToTheOriginalRowsWithLibspng) {
  for (const auto& format : testing::all_formats()) {
    const SharedImage image = testing::generated_image(format, 19, 11, 7);
    const std::size_t bpp = bytes_per_pixel(*image);
    const std::size_t alpha_bytes = has_alpha_channel(image->color_type) ? bpp / channels(image->color_type) : 0;
    for (const InterlaceMode mode : {InterlaceMode::kNonInterlaced, InterlaceMode::kAdam7}) {
      const SharedImage stored = mode == InterlaceMode::kAdam7 ? interlace_adam7(*image) : image;
      for (const FilterStrategy strategy : kAllStrategies) {
        for (const bool rewrite : {false, true}) {
          SCOPED_TRACE(testing::format_name(format) + " " + display_text(mode) + " " +
                       std::string(display_text(strategy)) + (rewrite ? " rewriting" : ""));
          const Bytes rows = apply_filter_strategy(*stored, strategy, rewrite);
          const auto idat = compress_zlib(DeflaterChoice::libdeflate(6), rows, std::nullopt);
          ASSERT_TRUE(idat.has_value());
          const auto decoded = testing::decode_png(testing::minimal_png(*stored, *idat), SPNG_FMT_RAW);
          ASSERT_TRUE(decoded.has_value()) << decoded.error();
          ASSERT_EQ(decoded->pixels.size(), image->data.size());
          if (!rewrite || alpha_bytes == 0) {
            EXPECT_EQ(decoded->pixels, image->data);
            continue;
          }
          for (std::size_t at = 0; at < image->data.size(); at += bpp) {
            const auto original = std::span(image->data).subspan(at, bpp);
            const auto back = std::span(decoded->pixels).subspan(at, bpp);
            const auto alpha = original.last(alpha_bytes);
            const bool transparent = std::all_of(alpha.begin(), alpha.end(), [](auto b) { return b == 0; });
            ASSERT_TRUE(std::equal(alpha.begin(), alpha.end(), back.last(alpha_bytes).begin())) << at;
            if (!transparent) {
              ASSERT_TRUE(std::equal(original.begin(), original.end(), back.begin())) << at;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace ferncrest
