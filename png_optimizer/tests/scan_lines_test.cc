/*
 * Checks how ScanLineIterator cuts image data into rows, comparing each row's pass and pixel count
 * with hand-worked values. Small gray images go through it in both interlace modes, with and
 * without filter bytes. Buffers too short or too long for their image show where iteration stops
 * and where it throws.
 */
#include "png_optimizer/src/png/scan_lines.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "src/util/internal_error.h"

namespace ferncrest {
namespace {

using PassPixels = std::vector<std::pair<int, std::uint32_t>>;

ImageData gray8(std::uint32_t width, std::uint32_t height, InterlaceMode mode, std::size_t bytes) {
  return ImageData{Grayscale{}, width, height, mode, BitDepth::kEight, std::vector<std::uint8_t>(bytes)};
}

PassPixels rows_of(const ImageData& image) {
  PassPixels rows;
  ScanLineIterator lines(image, false);
  while (const auto range = lines.next()) {
    EXPECT_EQ(range->length, range->pixels);
    // Pass 0 stands for a row without a pass, as Adam7 numbers its passes from 1.
    rows.emplace_back(range->pass.value_or(0), range->pixels);
  }
  return rows;
}

TEST(ScanLineIterator, Adam7PassesAndPixelsOfSmallImages) {
  EXPECT_EQ(rows_of(gray8(1, 1, InterlaceMode::kAdam7, 1)), (PassPixels{{1, 1}}));
  // Pass 5, for one, takes columns 0, 2 and 4 of row 2: one row of 3.
  EXPECT_EQ(rows_of(gray8(5, 5, InterlaceMode::kAdam7, 25)),
            (PassPixels{{1, 1}, {2, 1}, {3, 2}, {4, 1}, {4, 1}, {5, 3}, {6, 2}, {6, 2}, {6, 2}, {7, 5}, {7, 5}}));
  // Pass 2 starts at column 4, so an image 4 pixels wide has no pixel in it.
  for (const auto& [pass, pixels] : rows_of(gray8(4, 9, InterlaceMode::kAdam7, 36))) EXPECT_NE(pass, 2);
}

TEST(ScanLineIterator, NonInterlacedRowsAndFilterBytes) {
  // 3 pixels of 2-bit gray: one byte a row, two with the type byte.
  const ImageData image{Grayscale{}, 3, 2, InterlaceMode::kNonInterlaced, BitDepth::kTwo, std::vector<std::uint8_t>(4)};
  ScanLineIterator lines(image, true);
  EXPECT_EQ(lines.next(), (ScanLineRange{2, std::nullopt, 3}));
  EXPECT_EQ(lines.next(), (ScanLineRange{2, std::nullopt, 3}));
  EXPECT_EQ(lines.next(), std::nullopt);
}

TEST(ScanLineIterator, ShortDataEndsEarlyAndOverlongAdam7DataIsAnInternalError) {
  // 10 bytes hold two whole rows of 4; the 2 left over yield no third row.
  EXPECT_EQ(rows_of(gray8(4, 3, InterlaceMode::kNonInterlaced, 10)), (PassPixels{{0, 4}, {0, 4}}));
  // A one-row image still reaches pass 7, which only data too long for
  // the image can fill.
  ScanLineIterator lines(gray8(1, 1, InterlaceMode::kAdam7, 3), false);
  ASSERT_EQ(lines.next()->pass, 1);
  ASSERT_EQ(lines.next()->pass, 7);
  EXPECT_THROW(lines.next(), marrowkit::InternalError);
}

}  // namespace
}  // namespace ferncrest
