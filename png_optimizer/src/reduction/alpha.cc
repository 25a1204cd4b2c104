/*
 * Rewrites the pixels of images with an alpha channel, treating each as colour bytes followed by
 * alpha bytes. One function clears the colour of invisible pixels; the other drops the alpha after
 * a first pass has proved that possible, and a second pass then builds the data. Both rely on the
 * caller to pass only images that have an alpha channel, since the layout is computed without
 * checking.
 */
#include "png_optimizer/src/reduction/alpha.h"

#include <algorithm>
#include <array>
#include <vector>

namespace ferncrest {
namespace {

struct PixelLayout {
  std::size_t bytes;        // per pixel
  std::size_t alpha_bytes;  // trailing
  std::size_t color_bytes() const {
    return bytes - alpha_bytes;
  }
};

PixelLayout layout_of(const ImageData& image) {
  const std::size_t bpp = bytes_per_pixel(image);
  return {bpp, image.bit_depth == BitDepth::kSixteen ? 2u : 1u};
}

bool all_equal_to(const std::uint8_t* bytes, std::size_t count, std::uint8_t value) {
  return std::all_of(bytes, bytes + count, [value](std::uint8_t byte) { return byte == value; });
}

}  // namespace

SharedImage zero_transparent_pixels(const ImageData& image) {
  const PixelLayout layout = layout_of(image);
  std::vector<std::uint8_t> data(image.data);
  // The bound admits whole pixels only, so the colour and alpha reads stay inside the buffer.
  for (std::size_t at = 0; at + layout.bytes <= data.size(); at += layout.bytes) {
    if (all_equal_to(&data[at + layout.color_bytes()], layout.alpha_bytes, 0)) {
      // Alpha is zero already, so clearing the colour bytes makes the whole pixel zero.
      std::fill_n(&data[at], layout.color_bytes(), std::uint8_t{0});
    }
  }
  return make_image(image.color_type, image.width, image.height, image.interlaced, image.bit_depth, std::move(data));
}

SharedImage remove_alpha_channel(const ImageData& image, bool alpha_optimizations) {
  const PixelLayout layout = layout_of(image);
  const std::size_t color_bytes = layout.color_bytes();
  const std::size_t pixels = image.data.size() / layout.bytes;

  // Checking pass: every pixel opaque, or fully transparent when allowed;
  // which uniform colours v, v, v the opaque pixels use.
  std::array<bool, 256> used{};
  bool any_transparent = false;
  for (std::size_t at = 0; at < pixels * layout.bytes; at += layout.bytes) {
    const std::uint8_t* pixel = &image.data[at];
    const std::uint8_t* alpha = pixel + color_bytes;
    if (alpha_optimizations && all_equal_to(alpha, layout.alpha_bytes, 0)) {
      any_transparent = true;
      continue;
    }
    if (!all_equal_to(alpha, layout.alpha_bytes, 255)) return nullptr;
    // Only uniform pixels can collide with a colour v, v, v, so others need no record. At 16 bits
    // both bytes of every sample must equal v as well.
    if (all_equal_to(pixel, color_bytes, pixel[0])) used[pixel[0]] = true;
  }
  std::optional<std::uint8_t> transparent_value;
  if (any_transparent) {
    // Takes the lowest free value: if opaque pixels use 0 and 1, it is 2. An 8-bit gray image can
    // occupy all 256, and then the alpha channel has to stay.
    const auto free_value = std::find(used.begin(), used.end(), false);
    if (free_value == used.end()) return nullptr;
    transparent_value = static_cast<std::uint8_t>(free_value - used.begin());
  }

  std::vector<std::uint8_t> data;
  data.reserve(pixels * color_bytes);
  for (std::size_t at = 0; at < pixels * layout.bytes; at += layout.bytes) {
    const std::uint8_t* pixel = &image.data[at];
    // Without a transparent value the first pass found every pixel opaque, so the alpha test is
    // skipped.
    if (transparent_value && all_equal_to(pixel + color_bytes, layout.alpha_bytes, 0)) {
      data.insert(data.end(), color_bytes, *transparent_value);
    } else {
      data.insert(data.end(), pixel, pixel + color_bytes);
    }
  }

  ColorType color_type;
  std::optional<std::uint16_t> t;
  if (transparent_value) {
    // At 16 bits the fill wrote v into both bytes of a sample, which reads as v x 257: 2 becomes
    // 0x0202, or 514. The two must agree, or the filled pixels would turn visible.
    t = image.bit_depth == BitDepth::kSixteen ? static_cast<std::uint16_t>(*transparent_value * 257)
                                              : std::uint16_t{*transparent_value};
  }
  if (std::holds_alternative<GrayscaleAlpha>(image.color_type)) {
    color_type = Grayscale{t};
  } else {
    // Every type other than GrayscaleAlpha ends up here as RGB, which fits RGBA alone.
    color_type = Rgb{t ? std::optional(Rgb16{*t, *t, *t}) : std::nullopt};
  }
  return make_image(std::move(color_type), image.width, image.height, image.interlaced, image.bit_depth,
                    std::move(data));
}

}  // namespace ferncrest
