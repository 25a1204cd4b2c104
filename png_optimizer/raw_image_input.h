// RawImageInput: the image a caller hands to Ferncrest, and the entry that
// turns it into the bytes of a small PNG file.
//
//   auto input = ferncrest::RawImageInput::create(width, height, ferncrest::Rgba{}, std::move(rgba_pixels));
//   if (!input) return input.error();               // IncorrectDataLength
//   auto png = input->optimize_to_png(options);     // std::vector<std::uint8_t> or PngOptimizerError
//
// The optimization is lossless for every visible pixel; with
// `alpha_optimizations` the colour of fully transparent pixels may change,
// and with `scale_16_bit` 16-bit samples may be rounded to 8 bits. It is
// deterministic and runs entirely on the calling thread; callers get
// parallelism by optimizing several images on several threads at once.
#ifndef MARROWKIT_PNG_OPTIMIZER_RAW_IMAGE_INPUT_H_
#define MARROWKIT_PNG_OPTIMIZER_RAW_IMAGE_INPUT_H_

#include <cstdint>
#include <expected>
#include <vector>

#include "png_optimizer/image_data.h"
#include "png_optimizer/optimization_options.h"
#include "png_optimizer/png_optimizer_error.h"

namespace ferncrest {

// A PNG chunk other than the image chunks: its type and its payload
// (without length and CRC).
struct AuxiliaryChunk {
  ChunkName name{};
  std::vector<std::uint8_t> data;
  friend bool operator==(const AuxiliaryChunk&, const AuxiliaryChunk&) = default;
};

class RawImageInput {
 public:
  // An 8-bit, non-interlaced image of `width` x `height` pixels whose
  // `data` holds width x channels x height bytes (rows without padding;
  // one palette index a pixel for Indexed). Takes ownership of the data
  // without copying it. Any other length is IncorrectDataLength with the
  // data length and the expected length.
  static std::expected<RawImageInput, PngOptimizerError> create(std::uint32_t width, std::uint32_t height,
                                                                ColorType color_type, std::vector<std::uint8_t> data);

  // The smallest PNG file of the image that the options allow: the
  // signature, IHDR, PLTE and tRNS where the image needs them, the kept
  // auxiliary chunks, one IDAT and IEND. Without a result (for instance
  // when the time limit passed before anything was compressed, or with
  // `recompress_unchanged` off when nothing could be reduced) the error is
  // Other "Failed to optimize input data". Logs under the targets
  // ferncrest, ferncrest::evaluate and ferncrest::headers.
  std::expected<std::vector<std::uint8_t>, PngOptimizerError> optimize_to_png(const OptimizationOptions& options) const;

  const SharedImage& image() const {
    return image_;
  }
  // Chunks to carry into the output, subject to the options' strip mode.
  // create() leaves the list empty.
  const std::vector<AuxiliaryChunk>& aux_chunks() const {
    return aux_chunks_;
  }
  std::vector<AuxiliaryChunk>& aux_chunks() {
    return aux_chunks_;
  }

 private:
  explicit RawImageInput(SharedImage image) : image_(std::move(image)) {}

  SharedImage image_;
  std::vector<AuxiliaryChunk> aux_chunks_;
};

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_RAW_IMAGE_INPUT_H_
