/*
 * Accepts raw pixels only if their length matches the dimensions and colour type, then wraps them
 * as an 8-bit, non-interlaced image.
 */
#include "png_optimizer/raw_image_input.h"

#include <limits>

namespace ferncrest {

std::expected<RawImageInput, PngOptimizerError> RawImageInput::create(std::uint32_t width, std::uint32_t height,
                                                                      ColorType color_type,
                                                                      std::vector<std::uint8_t> data) {
  // Checked: a size whose product wraps around must not match the data.
  std::uint64_t expected = 0;
  // Width times channels fits in 64 bits, so only the multiplication by height can wrap. The
  // second test matters where size_t is narrower than 64 bits.
  if (__builtin_mul_overflow(std::uint64_t{width} * channels(color_type), std::uint64_t{height}, &expected) ||
      expected > std::numeric_limits<std::size_t>::max()) {
    // No vector can be this long, so an unrepresentable size fails the length check below and is
    // reported as the largest size_t.
    expected = std::numeric_limits<std::size_t>::max();
  }
  if (expected != data.size()) {
    return std::unexpected(PngOptimizerError::incorrect_data_length(data.size(), static_cast<std::size_t>(expected)));
  }
  return RawImageInput(make_image(std::move(color_type), width, height, InterlaceMode::kNonInterlaced, BitDepth::kEight,
                                  std::move(data)));
}

}  // namespace ferncrest
