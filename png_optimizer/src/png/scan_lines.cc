/*
 * Computes row lengths from the image's dimensions and bit depth while counting down the bytes
 * that remain. For Adam7 it also keeps the current pass and the row within the full image, and
 * moves both on after each row. Without interlacing the height is not consulted: the data alone
 * decides where the rows end.
 */
#include "png_optimizer/src/png/scan_lines.h"

#include "src/util/internal_error.h"

namespace ferncrest {

ScanLineIterator::ScanLineIterator(const ImageData& image, bool has_filter_bytes)
    : bits_per_pixel_(bits_per_pixel(image)),
      bytes_left_(image.data.size()),
      width_(image.width),
      height_(image.height),
      adam7_(image.interlaced == InterlaceMode::kAdam7),
      has_filter_bytes_(has_filter_bytes) {}

std::optional<ScanLineRange> ScanLineIterator::next() {
  if (bytes_left_ == 0) return std::nullopt;
  std::uint32_t pixels = width_;
  std::optional<std::uint8_t> pass;
  if (adam7_) {
    // Passes without pixels in a small image.
    if (width_ < 5 && pass_ == 2) {
      pass_ = 3;
      row_ = 4;
    }
    if (height_ < 5 && pass_ == 3) {
      pass_ = 4;
      row_ = 0;
    }
    if (width_ < 3 && pass_ == 4) {
      pass_ = 5;
      row_ = 2;
    }
    if (height_ < 3 && pass_ == 5) {
      pass_ = 6;
      row_ = 0;
    }
    if (width_ == 1 && pass_ == 6) {
      pass_ = 7;
      row_ = 1;
    }
    std::uint32_t step = 0;
    switch (pass_) {
      case 1:
        pixels = width_ / 8 + (width_ % 8 > 0 ? 1 : 0);
        step = 8;
        break;
      case 2:
        // Pass 2 starts at column 4, so a remainder counts only from 5 up: width 13 gives 1 + 1
        // pixels, columns 4 and 12.
        pixels = width_ / 8 + (width_ % 8 >= 5 ? 1 : 0);
        step = 8;
        break;
      case 3:
        pixels = width_ / 4 + (width_ % 4 > 0 ? 1 : 0);
        step = 8;
        break;
      case 4:
        pixels = width_ / 4 + (width_ % 4 == 3 ? 1 : 0);
        step = 4;
        break;
      case 5:
        pixels = width_ / 2 + (width_ % 2 == 1 ? 1 : 0);
        step = 4;
        break;
      case 6:
        pixels = width_ / 2;
        step = 2;
        break;
      case 7:
        pixels = width_;
        step = 2;
        break;
      default:
        marrowkit::internal_error("Adam7 image data longer than its seven passes");
    }
    pass = pass_;
    // The sum is 64 bits wide so that it cannot wrap near the largest height. With height 10, pass
    // 1 visits rows 0 and 8, then moves on.
    if (std::uint64_t{row_} + step >= height_) {
      // Indexed by pass. Entry 8 is for the state after pass 7, where any data left reaches the
      // internal error on the next call.
      static constexpr std::uint32_t kFirstRow[] = {0, 0, 0, 4, 0, 2, 0, 1, 0};
      ++pass_;
      row_ = kFirstRow[pass_];
    } else {
      row_ += step;
    }
  }
  // Rows end on whole bytes: 5 pixels of 2 bits are 10 bits, so 2 bytes.
  const std::uint64_t length = (std::uint64_t{pixels} * bits_per_pixel_ + 7) / 8 + (has_filter_bytes_ ? 1 : 0);
  // A zero-length row (no pixels) would never consume the data.
  if (length > bytes_left_ || length == 0) return std::nullopt;
  bytes_left_ -= length;
  return ScanLineRange{static_cast<std::size_t>(length), pass, pixels};
}

}  // namespace ferncrest
