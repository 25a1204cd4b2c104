/*
 * Turns one PNG into a smaller one, or falls back to its stripped bytes. process_png_image()
 * strips and opens the file, reserves its pixel bytes in the budget, then may downsize or quantize
 * the image before the optimizer encodes it. The steps share one LazyDecodedImage, whose pixels or
 * palette raw_image_input() finally moves out, so nothing may read them afterwards. The
 * allowances, worked out first, gate downsizing, quantization and the optimizer's reductions.
 */
#include "src/pack_file/png_file/image_processor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "png_optimizer/raw_image_input.h"
#include "src/pack_file/png_file/color_quantization.h"
#include "src/pack_file/png_file/decoded_pixel_budget.h"
#include "src/pack_file/png_file/lazy_decoded_image.h"
#include "src/pack_file/png_file/single_color_downsizing.h"
#include "src/pack_file/png_file/strip_and_validate.h"
#include "src/util/internal_error.h"

namespace marrowkit {
namespace {

constexpr char kDownsized[] = "Downsized and optimized";
constexpr char kLossless[] = "Optimized with no visible color loss";
constexpr char kOptimized[] = "Optimized";
constexpr char kBarelyOptimized[] =
    "Barely optimized. If not optimized externally, try tweaking options for extra savings";

// What the asset type and the quirk flags allow for one file.
struct Allowances {
  bool alpha;
  bool format_change;
};

// Auxiliary shader target textures never allow alpha changes, eye layers lose them under their
// quirk, and banner layers lose format changes under theirs. skip_alpha_optimizations turns alpha
// off for every type.
Allowances allowances_of(AssetType asset_type, const PngFileOptions& options) {
  return {
      .alpha =
          !options.skip_alpha_optimizations && asset_type != AssetType::kAuxiliaryShaderTargetTexture &&
          !(asset_type == AssetType::kEyeLayer && options.bad_entity_eye_layer_texture_transparency_blending_quirk),
      .format_change =
          asset_type != AssetType::kBannerLayer || !options.restrictive_banner_layer_texture_format_check_quirk,
  };
}

ferncrest::OptimizationOptions optimization_options(const PngFileOptions& options, Allowances allowed,
                                                    std::uint8_t iterations, ferncrest::TimeLimit time_limit) {
  using ferncrest::FilterStrategy;
  ferncrest::OptimizationOptions out;
  out.chunk_strip_mode = ferncrest::RemoveAll{};
  out.time_limit = time_limit;
  out.filter_set = {FilterStrategy::kNone, FilterStrategy::kBigrams, FilterStrategy::kMinSum, FilterStrategy::kBigEnt,
                    FilterStrategy::kBrute};
  // Zero iterations selects libdeflate instead of the much slower Zopfli;
  // png_compression_iterations() arrives at zero for large images.
  out.deflater_choice =
      iterations != 0 ? ferncrest::DeflaterChoice::zopfli(iterations) : ferncrest::DeflaterChoice::libdeflate(12);
  out.alpha_optimizations = allowed.alpha;
  out.reduce_bit_depth = allowed.format_change;
  out.reduce_color_type = allowed.format_change;
  out.scale_16_bit = allowed.format_change;
  out.reduce_palette = true;
  out.recompress_unchanged = true;
  out.quick_filter_evaluation = true;
  // The gamma quirk blocks only this reduction; the other format reductions stay as allowed.
  out.reduce_grayscale = !options.grayscale_images_gamma_miscorrection_quirk && allowed.format_change;
  out.target_interlacing = std::nullopt;
  return out;
}

// The optimizer's input: the palette image once quantized, else the RGBA
// pixels (decoded now when still pending), moved out of `image`.
std::expected<ferncrest::RawImageInput, ImageProcessingError> raw_image_input(LazyDecodedImage& image) {
  // Checked first because a quantized image has released its RGBA pixels, leaving nothing to
  // decode.
  if (auto* quantized = image.quantized()) {
    auto input = ferncrest::RawImageInput::create(image.width(), image.height(),
                                                  ferncrest::Indexed{std::move(quantized->palette)},
                                                  std::move(quantized->indices));
    if (!input) return std::unexpected(ImageProcessingError::FerncrestError{input.error()});
    return std::move(*input);
  }
  auto pixels = image.decode();
  if (!pixels) return std::unexpected(ImageProcessingError::PngDecoding{pixels.error()});
  auto input = ferncrest::RawImageInput::create(image.width(), image.height(), ferncrest::Rgba{}, std::move(**pixels));
  if (!input) return std::unexpected(ImageProcessingError::FerncrestError{input.error()});
  return std::move(*input);
}

std::chrono::nanoseconds duration_of(ferncrest::TimeLimit limit) {
  return std::chrono::seconds(limit.seconds) + std::chrono::nanoseconds(limit.nanoseconds);
}

}  // namespace

// Lowers the iterations as the area grows. At about 52,429 pixels x is 16 and the setting comes
// back unchanged. A setting of 5 gives 14 for 200 x 200, 0 for 256 x 256 and the cap of 15 for 128
// x 128. A setting of 0 still gives 15 for 128 x 128.
std::uint8_t png_compression_iterations(std::uint8_t iterations, std::uint16_t width, std::uint16_t height) {
  // Single precision throughout, as the curve was fitted.
  constexpr float kBase = 0.035055663f;
  constexpr float kPerIteration = 0.004381402f;
  const float a = 16.0f * (kBase + kPerIteration * static_cast<float>(iterations));
  const std::uint64_t product = std::uint64_t{width} * height * 5;
  // For 65535 x 65535 the product exceeds 32 bits; it saturates, as wrapping could make a huge
  // image look small and earn many iterations.
  const auto q =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(product, std::numeric_limits<std::uint32_t>::max()));
  const double ratio = static_cast<double>(q) / 65536.0;
  const auto x = static_cast<float>(ratio * ratio);
  const float n = (a - kBase * x) / (kPerIteration * x);
  // The clamp must precede the cast: n is negative for large images and infinite when a side is 0,
  // and converting such values to an integer is undefined.
  return static_cast<std::uint8_t>(std::round(std::clamp(n, 0.0f, 15.0f)));
}

std::expected<ProcessedPng, ImageProcessingError> process_png_image(std::vector<std::uint8_t> content,
                                                                    AssetType asset_type, const PngFileOptions& options,
                                                                    const ImageProcessingLimits& limits) {
  const Allowances allowed = allowances_of(asset_type, options);

  auto stripped = strip_and_validate_png(content, options.maximum_width_and_height);
  if (!stripped) return std::unexpected(ImageProcessingError::StripValidateError{stripped.error()});
  // Swapping with an empty vector frees the input's memory now, which clear() need not do.
  // *stripped is kept to the end as the fallback output.
  std::vector<std::uint8_t>().swap(content);

  auto opened = LazyDecodedImage::open(*stripped);
  if (!opened) return std::unexpected(ImageProcessingError::PngDecoding{opened.error()});
  LazyDecodedImage image = std::move(*opened);

  WeightedSemaphore& budget =
      limits.decoded_pixel_budget != nullptr ? *limits.decoded_pixel_budget : decoded_pixel_budget();
  if (image.rgba_size() > budget.capacity()) {
    return std::unexpected(ImageProcessingError::TooLargeToDecode{
        .width = image.width(), .height = image.height(), .bytes = image.rgba_size(), .budget = budget.capacity()});
  }
  // Taken before any step that decodes. An optional, so that it can be released early below; an
  // early return releases it too.
  std::optional<WeightedSemaphore::Permit> pixels_permit = budget.acquire(image.rgba_size());

  bool downsized = false;
  if (options.downsize_if_single_color && allowed.format_change && !options.keep_pixel_size) {
    auto result = downsize_single_color(image, asset_type);
    if (!result) return std::unexpected(std::move(result.error()));
    downsized = *result;
  }

  const ColorQuantizationTarget target = options.color_quantization_target;
  std::optional<std::uint8_t> quality;
  // An image with no more pixels than the palette has entries cannot need reducing: for 16
  // colours, 4 x 4 is left alone and 5 x 4 is quantized.
  if (!downsized && target != ColorQuantizationTarget::kNone && allowed.alpha && allowed.format_change &&
      std::uint32_t{image.width()} * image.height() > (std::uint32_t{1} << quantization_bits(target))) {
    if (auto result = quantize_colors(image, target, options.color_quantization_dithering_level); !result) {
      return std::unexpected(std::move(result.error()));
    }
    quality = image.quantized()->quality;
  }

  const std::uint8_t iterations =
      png_compression_iterations(options.image_data_compression_iterations, image.width(), image.height());
  const ferncrest::OptimizationOptions optimizer_options =
      optimization_options(options, allowed, iterations, limits.time_limit);

  std::expected<std::vector<std::uint8_t>, ferncrest::PngOptimizerError> optimized;
  std::chrono::steady_clock::duration elapsed{};
  {
    // input takes over the pixels and is destroyed at the end of this block, so their memory is
    // freed before the permit gives the bytes back.
    auto input = raw_image_input(image);
    if (!input) return std::unexpected(std::move(input.error()));
    const auto start = std::chrono::steady_clock::now();
    optimized = input->optimize_to_png(optimizer_options);
    elapsed = std::chrono::steady_clock::now() - start;
  }
  pixels_permit.reset();

  if (!optimized) {
    // No candidate before the time limit passed: a busy machine must not
    // fail the file, which is still valid as stripped.
    if (optimized.error().variant() == ferncrest::PngOptimizerError::Variant::kOther &&
        elapsed > duration_of(limits.time_limit)) {
      return ProcessedPng{kBarelyOptimized, std::move(*stripped)};
    }
    return std::unexpected(ImageProcessingError::FerncrestError{std::move(optimized.error())});
  }
  // With an explicit palette size the quantized result is kept even when it is larger; auto gives
  // way to the stripped file. On equal sizes the optimized file wins.
  const bool explicit_target = quality && target != ColorQuantizationTarget::kAuto;
  if (optimized->size() > stripped->size() && !explicit_target) {
    return ProcessedPng{kBarelyOptimized, std::move(*stripped)};
  }
  // quality and downsized are never both set, since quantization requires !downsized.
  std::string status = quality         ? "Optimized with " + std::to_string(*quality) + "% quality color quantization"
                       : downsized     ? kDownsized
                       : allowed.alpha ? kLossless
                                       : kOptimized;
  return ProcessedPng{std::move(status), std::move(*optimized)};
}

}  // namespace marrowkit
