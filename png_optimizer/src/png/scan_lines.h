// ScanLineIterator: the rows of an image's data, pass by pass for an Adam7
// image. Each call yields the next row's byte length, pass and pixel
// count; the caller cuts the data into consecutive ranges of those
// lengths. Data too short for the next row ends the iteration early.
#ifndef MARROWKIT_PNG_OPTIMIZER_SRC_PNG_SCAN_LINES_H_
#define MARROWKIT_PNG_OPTIMIZER_SRC_PNG_SCAN_LINES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "png_optimizer/image_data.h"

namespace ferncrest {

struct ScanLineRange {
  // Bytes of the row, with its filter-type byte when rows carry one.
  std::size_t length = 0;
  // 1 to 7 for an Adam7 image, absent otherwise.
  std::optional<std::uint8_t> pass;
  std::uint32_t pixels = 0;
  friend bool operator==(const ScanLineRange&, const ScanLineRange&) = default;
};

class ScanLineIterator {
 public:
  // `has_filter_bytes`: every row of the data begins with a filter-type
  // byte.
  ScanLineIterator(const ImageData& image, bool has_filter_bytes);

  // The next row, or none at the end of the data. An Adam7 image with more
  // data than its seven passes hold is an internal error.
  std::optional<ScanLineRange> next();

 private:
  std::uint64_t bits_per_pixel_;
  std::uint64_t bytes_left_;
  std::uint32_t width_;
  std::uint32_t height_;
  bool adam7_;
  std::uint8_t pass_ = 1;
  std::uint32_t row_ = 0;
  bool has_filter_bytes_;
};

// Calls `visit(row, range)` for each row of the image's (unfiltered) data,
// `row` being its bytes.
template <typename Visit>
void for_each_scan_line(const ImageData& image, Visit&& visit) {
  ScanLineIterator lines(image, false);
  std::size_t offset = 0;
  while (const auto range = lines.next()) {
    visit(std::span<const std::uint8_t>(image.data).subspan(offset, range->length), *range);
    offset += range->length;
  }
}

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_SRC_PNG_SCAN_LINES_H_
