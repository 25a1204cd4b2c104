// process_png_image: one texture, from the bytes of its file to the bytes
// stored for it, with a status. In order: the first check and stripping
// (strip_and_validate.h), libspng's set-up, single-colour downsizing,
// colour quantization, and Ferncrest's lossless optimization with
// settings fixed here. What the asset type and the quirk flags allow:
//
// - alpha changes (alpha optimizations and quantization) unless
//   skip_alpha_optimizations is set, the texture is an auxiliary shader
//   target, or it is an eye layer under the eye-layer blending quirk;
// - format changes (downsizing, quantization, bit-depth, colour-type and
//   16-bit reductions) unless it is a banner layer under the banner
//   format quirk; grayscale results also not under the grayscale gamma
//   quirk;
// - downsizing also not when keep_pixel_size is set, since the game reads
//   the texture's size.
//
// The optimized PNG is kept when it is no longer than the stripped input,
// or when the colours were quantized to an explicitly chosen bit depth;
// otherwise, and also when Ferncrest's time limit passed before it had any
// result, the stripped input is stored, "Barely optimized...". The
// texture's decoded pixels count against the decoded-pixel budget from
// before decoding until the optimization ends; a texture whose pixels
// exceed the whole budget fails (TooLargeToDecode) before any is decoded.
#ifndef MARROWKIT_SRC_PACK_FILE_PNG_FILE_IMAGE_PROCESSOR_H_
#define MARROWKIT_SRC_PACK_FILE_PNG_FILE_IMAGE_PROCESSOR_H_

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "png_optimizer/optimization_options.h"
#include "src/options/file_options.h"
#include "src/pack_file/asset_type.h"
#include "src/pack_file/png_file/png_file_error.h"
#include "src/util/weighted_semaphore.h"

namespace marrowkit {

// What the processor shares with the rest of the process.
struct ImageProcessingLimits {
  // Null: the process-wide decoded-pixel budget.
  WeightedSemaphore* decoded_pixel_budget = nullptr;
  // Ferncrest's time limit for one texture.
  ferncrest::TimeLimit time_limit = ferncrest::TimeLimit::of_seconds(600);
};

struct ProcessedPng {
  std::string status;
  std::vector<std::uint8_t> data;
};

// `options` has its quirk flags set for this file. Consumes the content
// (released once stripped).
std::expected<ProcessedPng, ImageProcessingError> process_png_image(std::vector<std::uint8_t> content,
                                                                    AssetType asset_type, const PngFileOptions& options,
                                                                    const ImageProcessingLimits& limits = {});

// The Zopfli iteration count (0 to 15) of a final image of `width` x
// `height`, from image_data_compression_iterations; it falls with the
// pixel count, and 0 means libdeflate at level 12 instead. With the
// default 5, squares up to 199 x 199 get 15, 255 x 255 and more get 0.
std::uint8_t png_compression_iterations(std::uint8_t iterations, std::uint16_t width, std::uint16_t height);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_PNG_FILE_IMAGE_PROCESSOR_H_
