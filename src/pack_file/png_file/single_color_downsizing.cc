/*
 * Shrinks a texture of one colour to a small square, with the tests that need only its size placed
 * before the costly decoding.
 */
#include "src/pack_file/png_file/single_color_downsizing.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "src/util/internal_error.h"

namespace marrowkit {

std::expected<bool, ImageProcessingError> downsize_single_color(LazyDecodedImage& image, AssetType asset_type) {
  const std::uint16_t smaller = std::min(image.width(), image.height());
  // The trailing zero bits of a number give the largest power of two dividing it: 48 has four, so
  // 16; 30 has one, so 2. A side of 0 counts 16 zeros, is capped to 4 and leaves at the next test.
  const std::uint16_t side = static_cast<std::uint16_t>(1u << std::min(std::countr_zero(smaller), 4));
  if (asset_type == AssetType::kAuxiliaryShaderTargetTexture || smaller <= side) return false;

  auto pixels = image.decode();
  if (!pixels) return std::unexpected(ImageProcessingError::PngDecoding{pixels.error()});
  if (*pixels == nullptr) internal_error("A quantized texture was offered for downsizing");
  const std::vector<std::uint8_t>& rgba = **pixels;
  for (std::size_t offset = 4; offset < rgba.size(); offset += 4) {
    if (std::memcmp(rgba.data(), rgba.data() + offset, 4) != 0) return false;
  }

  // Filled before set_decoded(), which discards the pixels that `rgba` refers to.
  std::vector<std::uint8_t> square(std::size_t{side} * side * 4);
  for (std::size_t offset = 0; offset < square.size(); offset += 4) std::memcpy(square.data() + offset, rgba.data(), 4);
  image.set_decoded(side, side, std::move(square));
  return true;
}

}  // namespace marrowkit
