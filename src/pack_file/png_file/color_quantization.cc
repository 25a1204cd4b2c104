/*
 * Reduces a texture's RGBA pixels to a palette and one index byte a pixel through libimagequant's
 * C interface. quantize_colors() sets the limits, decodes the image, builds the palette, remaps
 * the pixels and stores the result back in the image. The library's objects are held by unique_ptr
 * with the deleters below, so an early error return frees them, and failures of the library's
 * calls become a LiqError with a code.
 */
#include "src/pack_file/png_file/color_quantization.h"

#include <libimagequant.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "src/util/internal_error.h"

// The one call of the OpenMP runtime (GNU libgomp, which libimagequant is
// built with) that the kind makes.
extern "C" void omp_set_num_threads(int threads);

namespace marrowkit {
namespace {

constexpr int kSpeed = 2;
constexpr double kGamma = 0.45455;

struct AttrDeleter {
  void operator()(liq_attr* attr) const {
    liq_attr_destroy(attr);
  }
};
struct ImageDeleter {
  void operator()(liq_image* image) const {
    liq_image_destroy(image);
  }
};
struct ResultDeleter {
  void operator()(liq_result* result) const {
    liq_result_destroy(result);
  }
};

// OpenMP's thread count is a per-thread setting: a call on another thread
// does not reach this one.
void use_one_openmp_thread() {
  // Set once per thread, since the flag has the same per-thread scope as the OpenMP setting.
  thread_local bool set = false;
  if (set) return;
  omp_set_num_threads(1);
  set = true;
}

std::unexpected<ImageProcessingError> liq_failure(int code) {
  return std::unexpected<ImageProcessingError>(ImageProcessingError::LiqError{code});
}

}  // namespace

unsigned quantization_bits(ColorQuantizationTarget target) {
  switch (target) {
    case ColorQuantizationTarget::kNone:
      return 0;
    case ColorQuantizationTarget::kOneBitDepth:
      return 1;
    case ColorQuantizationTarget::kTwoBitDepth:
      return 2;
    case ColorQuantizationTarget::kFourBitDepth:
      return 4;
    case ColorQuantizationTarget::kEightBitDepth:
    case ColorQuantizationTarget::kAuto:
      return 8;
  }
  internal_error("Unknown colour quantization target");
}

std::expected<void, ImageProcessingError> quantize_colors(LazyDecodedImage& image, ColorQuantizationTarget target,
                                                          float dithering_level) {
  const unsigned bits = quantization_bits(target);
  if (bits == 0) internal_error("Quantizing a texture without a target");
  use_one_openmp_thread();

  std::unique_ptr<liq_attr, AttrDeleter> attr(liq_attr_create());
  if (!attr) return liq_failure(LIQ_OUT_OF_MEMORY);
  // LIQ_OK is 0, so the body of each such if runs only on a failure.
  if (liq_error e = liq_set_speed(attr.get(), kSpeed)) return liq_failure(e);
  if (liq_error e = liq_set_quality(attr.get(), 0, 100)) return liq_failure(e);
  // Four bits give 1 << 4 = 16 colours, eight give 256.
  if (liq_error e = liq_set_max_colors(attr.get(), 1 << bits)) return liq_failure(e);

  auto pixels = image.decode();
  if (!pixels) return std::unexpected(ImageProcessingError::PngDecoding{pixels.error()});
  if (*pixels == nullptr) internal_error("A texture was quantized twice");
  std::vector<std::uint8_t>& rgba = **pixels;

  const int width = image.width();
  const int height = image.height();
  const std::size_t row_bytes = std::size_t{image.width()} * 4;
  std::vector<void*> rows(image.height());
  // The library keeps these pointers rather than a copy of the pixels, so rows and rgba must stay
  // in place until liq_input is freed.
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = rgba.data() + y * row_bytes;
  std::unique_ptr<liq_image, ImageDeleter> liq_input(
      liq_image_create_rgba_rows(attr.get(), rows.data(), width, height, kGamma));
  if (!liq_input) return liq_failure(LIQ_VALUE_OUT_OF_RANGE);

  liq_result* raw_result = nullptr;
  if (liq_error e = liq_image_quantize(liq_input.get(), attr.get(), &raw_result)) return liq_failure(e);
  std::unique_ptr<liq_result, ResultDeleter> result(raw_result);

  // libimagequant takes a level that is not a number; we do not.
  if (!(dithering_level >= 0.0f && dithering_level <= 1.0f)) return liq_failure(LIQ_VALUE_OUT_OF_RANGE);
  if (liq_error e = liq_set_dithering_level(result.get(), dithering_level)) return liq_failure(e);

  LazyDecodedImage::Quantized quantized;
  // One byte a pixel whatever the target: 64 x 32 takes 2048 bytes even at 1 bit.
  quantized.indices.resize(std::size_t{image.width()} * image.height());
  if (liq_error e =
          liq_write_remapped_image(result.get(), liq_input.get(), quantized.indices.data(), quantized.indices.size())) {
    return liq_failure(e);
  }
  // Fetched after remapping, which can still adjust the palette.
  const liq_palette* palette = liq_get_palette(result.get());
  if (palette == nullptr) internal_error("libimagequant gave no palette for a remapped image");
  quantized.palette.reserve(palette->count);
  for (unsigned i = 0; i < palette->count; ++i) {
    const liq_color& color = palette->entries[i];
    quantized.palette.push_back({color.r, color.g, color.b, color.a});
  }
  // libimagequant reports -1 when it has no quality figure; the clamp makes that 0, where a plain
  // cast would give 255.
  quantized.quality = static_cast<std::uint8_t>(std::clamp(liq_get_quantization_quality(result.get()), 0, 100));

  // set_quantized() releases the RGBA pixels that liq_input points into, so the library's image
  // goes first.
  liq_input.reset();
  image.set_quantized(std::move(quantized));
  return {};
}

}  // namespace marrowkit
